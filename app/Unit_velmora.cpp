#include "Unit_velmora.h"

#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <utility>

#include "event_guard.h"
#include "field_text.h"
#include "form_description.h"
#include "freed_memory.h"
#include "resize_watcher.h"
#include "tab_model.h"

TForm_Velmora* Form_Velmora = nullptr;

namespace {

// What a body's entry in the selector costs: some 290 bytes in the combo
// box's model and 60 in the list it is built from, which exist side by side
// while the selector is rebuilt (measured with Qt 6.4 on x86-64). Counted with
// the model's memory, so that an accepted count also leaves room for its
// selector.
constexpr std::uint64_t kSelectorBytesPerBody = 352;

using Handler = void (TForm_Velmora::*)(QObject* Sender);

/// A three-body field: the body and value it shows, and its handler.
struct ThreeBodyField {
  QLineEdit* Ui::TForm_Velmora::*field;
  int body;
  BodyValue value;
  Handler returnPressed;
};

/// The fifteen three-body fields, body by body in the order the form shows them.
constexpr std::array<ThreeBodyField, 15> kThreeBodyFields{{
    {&Ui::TForm_Velmora::Edit_TBPMass1, 0, BodyValue::Mass, &TForm_Velmora::Edit_TBPMass1ReturnPressed},
    {&Ui::TForm_Velmora::Edit_TBPPos1x, 0, BodyValue::PositionX, &TForm_Velmora::Edit_TBPPos1xReturnPressed},
    {&Ui::TForm_Velmora::Edit_TBPPos1y, 0, BodyValue::PositionY, &TForm_Velmora::Edit_TBPPos1yReturnPressed},
    {&Ui::TForm_Velmora::Edit_TBPVel1x, 0, BodyValue::VelocityX, &TForm_Velmora::Edit_TBPVel1xReturnPressed},
    {&Ui::TForm_Velmora::Edit_TBPVel1y, 0, BodyValue::VelocityY, &TForm_Velmora::Edit_TBPVel1yReturnPressed},
    {&Ui::TForm_Velmora::Edit_TBPMass2, 1, BodyValue::Mass, &TForm_Velmora::Edit_TBPMass2ReturnPressed},
    {&Ui::TForm_Velmora::Edit_TBPPos2x, 1, BodyValue::PositionX, &TForm_Velmora::Edit_TBPPos2xReturnPressed},
    {&Ui::TForm_Velmora::Edit_TBPPos2y, 1, BodyValue::PositionY, &TForm_Velmora::Edit_TBPPos2yReturnPressed},
    {&Ui::TForm_Velmora::Edit_TBPVel2x, 1, BodyValue::VelocityX, &TForm_Velmora::Edit_TBPVel2xReturnPressed},
    {&Ui::TForm_Velmora::Edit_TBPVel2y, 1, BodyValue::VelocityY, &TForm_Velmora::Edit_TBPVel2yReturnPressed},
    {&Ui::TForm_Velmora::Edit_TBPMass3, 2, BodyValue::Mass, &TForm_Velmora::Edit_TBPMass3ReturnPressed},
    {&Ui::TForm_Velmora::Edit_TBPPos3x, 2, BodyValue::PositionX, &TForm_Velmora::Edit_TBPPos3xReturnPressed},
    {&Ui::TForm_Velmora::Edit_TBPPos3y, 2, BodyValue::PositionY, &TForm_Velmora::Edit_TBPPos3yReturnPressed},
    {&Ui::TForm_Velmora::Edit_TBPVel3x, 2, BodyValue::VelocityX, &TForm_Velmora::Edit_TBPVel3xReturnPressed},
    {&Ui::TForm_Velmora::Edit_TBPVel3y, 2, BodyValue::VelocityY, &TForm_Velmora::Edit_TBPVel3yReturnPressed},
}};

/// A field that commits its text on Return, and its handler.
struct ReturnPressedField {
  QLineEdit* Ui::TForm_Velmora::*field;
  Handler returnPressed;
};

/// The five fields of the selected multi-body body.
constexpr std::array<ReturnPressedField, 5> kMultiBodyFields{{
    {&Ui::TForm_Velmora::Edit_MBPMassi, &TForm_Velmora::Edit_MBPMassiReturnPressed},
    {&Ui::TForm_Velmora::Edit_MBPPosix, &TForm_Velmora::Edit_MBPPosixReturnPressed},
    {&Ui::TForm_Velmora::Edit_MBPPosiy, &TForm_Velmora::Edit_MBPPosiyReturnPressed},
    {&Ui::TForm_Velmora::Edit_MBPVelix, &TForm_Velmora::Edit_MBPVelixReturnPressed},
    {&Ui::TForm_Velmora::Edit_MBPVeliy, &TForm_Velmora::Edit_MBPVeliyReturnPressed},
}};

/// The entry of the three-body table for one of its fields.
const ThreeBodyField& ThreeBodyFieldFor(const Ui::TForm_Velmora& ui, const QLineEdit* field) {
  return *std::ranges::find_if(kThreeBodyFields, [&](const ThreeBodyField& entry) { return ui.*entry.field == field; });
}

}  // namespace

TForm_Velmora::TForm_Velmora(QWidget* owner) : QMainWindow(owner) {
  BuildFormDescription(*this, *this);
  Timer_TBP = new Timer(this);
  Timer_TBP->setObjectName("Timer_TBP");
  Timer_MBP = new Timer(this);
  Timer_MBP->setObjectName("Timer_MBP");

  threeBodyTab_ = std::make_unique<SimulationTab<velmora::ThreeBodyModel>>(
      ThreeBodyModel, ThreeBodyViewState, ThreeBodyView, *Timer_TBP, Controls(FormTab::ThreeBody),
      [this](QObject*) { RefreshThreeBodyFields(); });
  multiBodyTab_ = std::make_unique<SimulationTab<velmora::MultiBodyModel>>(
      MultiBodyModel, MultiBodyViewState, MultiBodyView, *Timer_MBP, Controls(FormTab::MultiBody),
      [this](QObject* sender) { ComboBox_MBPBodyiChange(sender); });
  threeBodyPointer_ = std::make_unique<PointerGestures<velmora::ThreeBodyModel>>(
      *threeBodyTab_, [this](int body, bool velocity) { ShowThreeBodyDrag(body, velocity); });
  multiBodyPointer_ =
      std::make_unique<PointerGestures<velmora::MultiBodyModel>>(*multiBodyTab_, [this](int body, bool) {
        if (ComboBox_MBPBodyi->currentIndex() == body) ComboBox_MBPBodyiChange(Image_MBP);
      });
  ConnectEvents();

  ThreeBodyView.Image = Image_TBP;
  for (const ThreeBodyField& f : kThreeBodyFields)
    if (f.value == BodyValue::Mass) ShowNumber(this->*f.field, ThreeBodyModel.Mass[f.body]);
  threeBodyTab_->ShowSettings();
  Button_TBPResetClick(nullptr);
  Button_TBPAdjustClick(nullptr);

  MultiBodyView.Image = Image_MBP;
  Edit_MBPNumberReturnPressed(nullptr);
  ComboBox_MBPBodyiChange(nullptr);
  multiBodyTab_->ShowSettings();
  Button_MBPResetClick(nullptr);
  Button_MBPAdjustClick(nullptr);
}

TForm_Velmora::~TForm_Velmora() = default;

TabControls TForm_Velmora::Controls(FormTab tab) const { return ControlsOf(*this, tab); }

void TForm_Velmora::ConnectEvents() {
  auto onClick = [this](QAbstractButton* button, Handler handler) {
    connect(button, &QAbstractButton::clicked, this,
            Guarded([this, button, handler](bool) { (this->*handler)(button); }));
  };
  auto onReturn = [this](QLineEdit* field, Handler handler) {
    connect(field, &QLineEdit::returnPressed, this, Guarded([this, field, handler] { (this->*handler)(field); }));
  };
  auto onResize = [this](QWidget* panel, Handler handler) {
    new ResizeWatcher(panel, Guarded([this, panel, handler] { (this->*handler)(panel); }));
  };
  auto onTick = [this](Timer* timer, Handler handler) {
    connect(timer, &Timer::Tick, this, Guarded([this, handler](Timer* sender) { (this->*handler)(sender); }));
  };
  auto onMouse = [this](Image* image, void (TForm_Velmora::*down)(QObject*, Qt::MouseButton, int, int),
                        void (TForm_Velmora::*move)(QObject*, int, int),
                        void (TForm_Velmora::*up)(QObject*, Qt::MouseButton, int, int)) {
    connect(image, &Image::MouseDown, this,
            Guarded([this, image, down](Qt::MouseButton b, int x, int y) { (this->*down)(image, b, x, y); }));
    connect(image, &Image::MouseMove, this, Guarded([this, image, move](int x, int y) { (this->*move)(image, x, y); }));
    connect(image, &Image::MouseUp, this,
            Guarded([this, image, up](Qt::MouseButton b, int x, int y) { (this->*up)(image, b, x, y); }));
  };

  onClick(Button_TBPAnim, &TForm_Velmora::Button_TBPAnimClick);
  onClick(Button_TBPReset, &TForm_Velmora::Button_TBPResetClick);
  onClick(Button_TBPAdjust, &TForm_Velmora::Button_TBPAdjustClick);
  for (const ThreeBodyField& f : kThreeBodyFields) onReturn(this->*f.field, f.returnPressed);
  onClick(CheckBox_TBPAutoStep, &TForm_Velmora::CheckBox_TBPAutoStepClick);
  onReturn(Edit_TBPStep, &TForm_Velmora::Edit_TBPStepReturnPressed);
  onReturn(Edit_TBPStepCoef, &TForm_Velmora::Edit_TBPStepCoefReturnPressed);
  onReturn(Edit_TBPWait, &TForm_Velmora::Edit_TBPWaitReturnPressed);
  onResize(Panel_TBPAnim, &TForm_Velmora::Panel_TBPAnimResize);
  onMouse(Image_TBP, &TForm_Velmora::Image_TBPMouseDown, &TForm_Velmora::Image_TBPMouseMove,
          &TForm_Velmora::Image_TBPMouseUp);
  onTick(Timer_TBP, &TForm_Velmora::Timer_TBPTimer);

  onClick(Button_MBPAnim, &TForm_Velmora::Button_MBPAnimClick);
  onClick(Button_MBPReset, &TForm_Velmora::Button_MBPResetClick);
  onClick(Button_MBPAdjust, &TForm_Velmora::Button_MBPAdjustClick);
  onReturn(Edit_MBPNumber, &TForm_Velmora::Edit_MBPNumberReturnPressed);
  // Only a user's choice (activated) that changed the entry reaches the handler:
  // a programmatic change raises nothing, and choosing the entry already chosen
  // (activated without a change) keeps text typed in the fields but not committed.
  connect(ComboBox_MBPBodyi, &QComboBox::currentIndexChanged, this, [this](int) { selectorEntryChanged_ = true; });
  connect(ComboBox_MBPBodyi, &QComboBox::activated, this, Guarded([this](int) {
            if (!std::exchange(selectorEntryChanged_, false)) return;
            ComboBox_MBPBodyiChange(ComboBox_MBPBodyi);
          }));
  for (const ReturnPressedField& f : kMultiBodyFields) onReturn(this->*f.field, f.returnPressed);
  onClick(CheckBox_MBPAutoStep, &TForm_Velmora::CheckBox_MBPAutoStepClick);
  onReturn(Edit_MBPStep, &TForm_Velmora::Edit_MBPStepReturnPressed);
  onReturn(Edit_MBPStepCoef, &TForm_Velmora::Edit_MBPStepCoefReturnPressed);
  onReturn(Edit_MBPWait, &TForm_Velmora::Edit_MBPWaitReturnPressed);
  onResize(Panel_MBPAnim, &TForm_Velmora::Panel_MBPAnimResize);
  onMouse(Image_MBP, &TForm_Velmora::Image_MBPMouseDown, &TForm_Velmora::Image_MBPMouseMove,
          &TForm_Velmora::Image_MBPMouseUp);
  onTick(Timer_MBP, &TForm_Velmora::Timer_MBPTimer);
}

// ---- Three-body tab -------------------------------------------------------

void TForm_Velmora::Timer_TBPTimer(QObject* Sender) { threeBodyTab_->Tick(Sender); }
void TForm_Velmora::Button_TBPAnimClick(QObject*) { threeBodyTab_->RunClick(); }
void TForm_Velmora::Button_TBPResetClick(QObject* Sender) { threeBodyTab_->ResetClick(Sender); }
void TForm_Velmora::Button_TBPAdjustClick(QObject* Sender) { threeBodyTab_->AdjustClick(Sender); }
void TForm_Velmora::CheckBox_TBPAutoStepClick(QObject*) { threeBodyTab_->AutoStepClick(); }
void TForm_Velmora::Edit_TBPStepReturnPressed(QObject*) { threeBodyTab_->StepReturnPressed(); }
void TForm_Velmora::Edit_TBPStepCoefReturnPressed(QObject*) { threeBodyTab_->StepCoefReturnPressed(); }
void TForm_Velmora::Edit_TBPWaitReturnPressed(QObject*) { threeBodyTab_->WaitReturnPressed(); }
void TForm_Velmora::Panel_TBPAnimResize(QObject* Sender) {
  ReplaceBitmap(ThreeBodyBitmap, Panel_TBPAnim, Image_TBP);
  Timer_TBPTimer(Sender);
}
void TForm_Velmora::Image_TBPMouseDown(QObject*, Qt::MouseButton Button, int X, int Y) {
  threeBodyPointer_->Press(Button, X, Y);
}
void TForm_Velmora::Image_TBPMouseMove(QObject* Sender, int X, int Y) { threeBodyPointer_->Move(Sender, X, Y); }
void TForm_Velmora::Image_TBPMouseUp(QObject*, Qt::MouseButton, int, int) { threeBodyPointer_->EndGesture(); }

void TForm_Velmora::Edit_TBPMass1ReturnPressed(QObject* Sender) { CommitThreeBodyField(Sender, Edit_TBPMass1); }
void TForm_Velmora::Edit_TBPPos1xReturnPressed(QObject* Sender) { CommitThreeBodyField(Sender, Edit_TBPPos1x); }
void TForm_Velmora::Edit_TBPPos1yReturnPressed(QObject* Sender) { CommitThreeBodyField(Sender, Edit_TBPPos1y); }
void TForm_Velmora::Edit_TBPVel1xReturnPressed(QObject* Sender) { CommitThreeBodyField(Sender, Edit_TBPVel1x); }
void TForm_Velmora::Edit_TBPVel1yReturnPressed(QObject* Sender) { CommitThreeBodyField(Sender, Edit_TBPVel1y); }
void TForm_Velmora::Edit_TBPMass2ReturnPressed(QObject* Sender) { CommitThreeBodyField(Sender, Edit_TBPMass2); }
void TForm_Velmora::Edit_TBPPos2xReturnPressed(QObject* Sender) { CommitThreeBodyField(Sender, Edit_TBPPos2x); }
void TForm_Velmora::Edit_TBPPos2yReturnPressed(QObject* Sender) { CommitThreeBodyField(Sender, Edit_TBPPos2y); }
void TForm_Velmora::Edit_TBPVel2xReturnPressed(QObject* Sender) { CommitThreeBodyField(Sender, Edit_TBPVel2x); }
void TForm_Velmora::Edit_TBPVel2yReturnPressed(QObject* Sender) { CommitThreeBodyField(Sender, Edit_TBPVel2y); }
void TForm_Velmora::Edit_TBPMass3ReturnPressed(QObject* Sender) { CommitThreeBodyField(Sender, Edit_TBPMass3); }
void TForm_Velmora::Edit_TBPPos3xReturnPressed(QObject* Sender) { CommitThreeBodyField(Sender, Edit_TBPPos3x); }
void TForm_Velmora::Edit_TBPPos3yReturnPressed(QObject* Sender) { CommitThreeBodyField(Sender, Edit_TBPPos3y); }
void TForm_Velmora::Edit_TBPVel3xReturnPressed(QObject* Sender) { CommitThreeBodyField(Sender, Edit_TBPVel3x); }
void TForm_Velmora::Edit_TBPVel3yReturnPressed(QObject* Sender) { CommitThreeBodyField(Sender, Edit_TBPVel3y); }

void TForm_Velmora::CommitThreeBodyField(QObject* Sender, QLineEdit* field) {
  const ThreeBodyField& f = ThreeBodyFieldFor(*this, field);
  threeBodyTab_->WriteValue(f.body, f.value, ReadNumber(field));
  Timer_TBPTimer(Sender);
}

void TForm_Velmora::RefreshThreeBodyFields() {
  for (const ThreeBodyField& f : kThreeBodyFields)
    if (f.value != BodyValue::Mass) ShowNumber(this->*f.field, threeBodyTab_->ValueOf(f.body, f.value));
}

void TForm_Velmora::ShowThreeBodyDrag(int body, bool velocity) {
  for (const ThreeBodyField& f : kThreeBodyFields)
    if (f.body == body && f.value != BodyValue::Mass && IsVelocity(f.value) == velocity)
      ShowNumber(this->*f.field, threeBodyTab_->ValueOf(f.body, f.value));
}

// ---- Multi-body tab -------------------------------------------------------

void TForm_Velmora::Timer_MBPTimer(QObject* Sender) { multiBodyTab_->Tick(Sender); }
void TForm_Velmora::Button_MBPAnimClick(QObject*) { multiBodyTab_->RunClick(); }
void TForm_Velmora::Button_MBPResetClick(QObject* Sender) { multiBodyTab_->ResetClick(Sender); }
void TForm_Velmora::Button_MBPAdjustClick(QObject* Sender) { multiBodyTab_->AdjustClick(Sender); }
void TForm_Velmora::CheckBox_MBPAutoStepClick(QObject*) { multiBodyTab_->AutoStepClick(); }
void TForm_Velmora::Edit_MBPStepReturnPressed(QObject*) { multiBodyTab_->StepReturnPressed(); }
void TForm_Velmora::Edit_MBPStepCoefReturnPressed(QObject*) { multiBodyTab_->StepCoefReturnPressed(); }
void TForm_Velmora::Edit_MBPWaitReturnPressed(QObject*) { multiBodyTab_->WaitReturnPressed(); }
void TForm_Velmora::Panel_MBPAnimResize(QObject* Sender) {
  ReplaceBitmap(MultiBodyBitmap, Panel_MBPAnim, Image_MBP);
  Timer_MBPTimer(Sender);
}
void TForm_Velmora::Image_MBPMouseDown(QObject*, Qt::MouseButton Button, int X, int Y) {
  multiBodyPointer_->Press(Button, X, Y);
}
void TForm_Velmora::Image_MBPMouseMove(QObject* Sender, int X, int Y) { multiBodyPointer_->Move(Sender, X, Y); }
void TForm_Velmora::Image_MBPMouseUp(QObject*, Qt::MouseButton, int, int) { multiBodyPointer_->EndGesture(); }

void TForm_Velmora::Edit_MBPNumberReturnPressed(QObject* Sender) {
  const std::int32_t n = ReadInteger(Edit_MBPNumber);
  if (n <= 0) {
    ShowInteger(Edit_MBPNumber, MultiBodyModel.Count);
    return;
  }
  // A new system whose step may take long waits for "Active": its first step
  // does not start by itself at the next tick.
  const bool stopClock = multiBodyTab_->Running() && multiBodyTab_->StepMayTakeLong(n);
  try {
    // Everything that can be refused is settled before anything changes.
    velmora::CheckBodyCount(n, velmora::ViewState::kBytesPerBody + kSelectorBytesPerBody);
    QStringList entries;
    entries.reserve(n + 1);
    for (std::int32_t k = 1; k <= n; ++k) entries.append(QStringLiteral("body #%1").arg(k));
    entries.append(QStringLiteral("body #*"));
    velmora::Resize(MultiBodyModel, MultiBodyViewState, n);
    // No drag target may name a body of the system just replaced.
    multiBodyPointer_->EndGesture();
    const QSignalBlocker rebuilding(ComboBox_MBPBodyi);  // the form's own change, not a choice
    // A fresh model, the old one deleted: a model cleared keeps the capacity
    // of its lists, some 20 bytes a body of the largest count ever entered.
    ComboBox_MBPBodyi->setModel(new QStandardItemModel(0, 1, ComboBox_MBPBodyi));
    ComboBox_MBPBodyi->addItems(entries);
    ComboBox_MBPBodyi->setCurrentIndex(0);
  } catch (const velmora::BodyCountRefused&) {
    // The field shows the count the model keeps, as for a count below 1.
    ShowInteger(Edit_MBPNumber, MultiBodyModel.Count);
    throw;
  } catch (const std::bad_alloc&) {
    ShowInteger(Edit_MBPNumber, MultiBodyModel.Count);
    throw velmora::BodyCountRefused::ForMemory(n);
  }
  Button_MBPResetClick(nullptr);
  if (stopClock) multiBodyTab_->Stop();
  Button_MBPAdjustClick(Sender);
  ReturnFreedMemory();
}

void TForm_Velmora::ComboBox_MBPBodyiChange(QObject*) {
  const int i = ComboBox_MBPBodyi->currentIndex();
  const int n = MultiBodyModel.Count;
  if (i < 0 || i >= n) return;  // "body #*" or no entry: the fields keep what they show
  ShowNumber(Edit_MBPMassi, multiBodyTab_->ValueOf(i, BodyValue::Mass));
  ShowNumber(Edit_MBPPosix, multiBodyTab_->ValueOf(i, BodyValue::PositionX));
  ShowNumber(Edit_MBPPosiy, multiBodyTab_->ValueOf(i, BodyValue::PositionY));
  ShowNumber(Edit_MBPVelix, multiBodyTab_->ValueOf(i, BodyValue::VelocityX));
  ShowNumber(Edit_MBPVeliy, multiBodyTab_->ValueOf(i, BodyValue::VelocityY));
}

void TForm_Velmora::Edit_MBPMassiReturnPressed(QObject* Sender) {
  CommitMultiBodyField(Sender, Edit_MBPMassi, BodyValue::Mass);
}
void TForm_Velmora::Edit_MBPPosixReturnPressed(QObject* Sender) {
  CommitMultiBodyField(Sender, Edit_MBPPosix, BodyValue::PositionX);
}
void TForm_Velmora::Edit_MBPPosiyReturnPressed(QObject* Sender) {
  CommitMultiBodyField(Sender, Edit_MBPPosiy, BodyValue::PositionY);
}
void TForm_Velmora::Edit_MBPVelixReturnPressed(QObject* Sender) {
  CommitMultiBodyField(Sender, Edit_MBPVelix, BodyValue::VelocityX);
}
void TForm_Velmora::Edit_MBPVeliyReturnPressed(QObject* Sender) {
  CommitMultiBodyField(Sender, Edit_MBPVeliy, BodyValue::VelocityY);
}

void TForm_Velmora::CommitMultiBodyField(QObject* Sender, QLineEdit* field, BodyValue value) {
  const int selected = ComboBox_MBPBodyi->currentIndex();
  const double typed = ReadNumber(field);
  const int n = MultiBodyModel.Count;
  if (selected < 0 || selected > n) return;  // a selector without a current entry names no body
  // One body, or all of them for "body #*".
  const int first = selected < n ? selected : 0;
  const int last = selected < n ? selected : n - 1;
  for (int body = first; body <= last; ++body) multiBodyTab_->WriteValue(body, value, typed);
  Timer_MBPTimer(Sender);
}

// ---- Both tabs --------------------------------------------------------------

void TForm_Velmora::ReplaceBitmap(std::unique_ptr<QImage>& bitmap, QWidget* panel, Image* image) {
  auto fresh = std::make_unique<QImage>(panel->width(), panel->height(), QImage::Format_RGB32);
  image->SetPicture(*fresh);
  bitmap = std::move(fresh);  // the previous bitmap is released here
}
