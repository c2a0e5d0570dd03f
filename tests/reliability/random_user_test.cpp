// A randomized user: long seeded sequences of typing, clicks, selector keys,
// pointer gestures with any button anywhere, window resizes and real clock
// ticks on both tabs, with the window's invariants checked after every action.
// A failure names the seed and replays ever shorter prefixes on fresh windows
// to show the shortest failing one it can find.

#include <QComboBox>
#include <QKeyEvent>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "form_fixture.h"
#include "form_invariants.h"

namespace velmora {

namespace {

constexpr int kActionsPerSeed = 10000;
constexpr auto kShrinkBudget = std::chrono::seconds(90);
constexpr int kLargestTypedValidCount = 200;  // keeps the derivative and the selector cheap

enum class Kind { Type, Click, SelectorKey, Press, Move, Release, Resize, Wait, Tab };
/// Where a pointer action lands: absolute pixels, or an offset from where the
/// last drawing put a body or its velocity handle (so that picks happen).
enum class Anchor { Pixel, Body, Handle };

struct Action {
  Kind kind;
  std::string widget{};  // object name; for Tab the tab's index as text
  std::string text{};
  Qt::Key key = Qt::Key_unknown;
  Qt::MouseButton button = Qt::NoButton;
  Anchor anchor = Anchor::Pixel;
  int body = 0;
  int x = 0, y = 0;  // pixels, offset, window size or wait in ms
};

std::string Describe(const Action& a) {
  std::ostringstream out;
  const char* buttons[] = {"left", "right", "middle"};
  const char* button = a.button == Qt::LeftButton ? buttons[0] : a.button == Qt::RightButton ? buttons[1] : buttons[2];
  auto where = [&] {
    std::ostringstream w;
    if (a.anchor == Anchor::Pixel)
      w << "(" << a.x << ", " << a.y << ")";
    else
      w << (a.anchor == Anchor::Body ? "body " : "handle ") << a.body << " + (" << a.x << ", " << a.y << ")";
    return w.str();
  };
  switch (a.kind) {
    case Kind::Type:
      out << "type \"" << a.text << "\" + Return in " << a.widget;
      break;
    case Kind::Click:
      out << "click " << a.widget;
      break;
    case Kind::SelectorKey:
      out << "key " << QKeySequence(a.key).toString().toStdString() << " on " << a.widget;
      break;
    case Kind::Press:
      out << "press " << button << " on " << a.widget << " at " << where();
      break;
    case Kind::Move:
      out << "move on " << a.widget << " to " << where();
      break;
    case Kind::Release:
      out << "release " << button << " on " << a.widget << " at " << where();
      break;
    case Kind::Resize:
      out << "resize window to " << a.x << " x " << a.y;
      break;
    case Kind::Wait:
      out << "wait " << a.x << " ms";
      break;
    case Kind::Tab:
      out << "show tab " << a.widget;
      break;
  }
  return out.str();
}

const std::vector<std::string> kFloatFields = {
    "Edit_TBPMass1", "Edit_TBPPos1x", "Edit_TBPPos1y", "Edit_TBPVel1x", "Edit_TBPVel1y",    "Edit_TBPMass2",
    "Edit_TBPPos2x", "Edit_TBPPos2y", "Edit_TBPVel2x", "Edit_TBPVel2y", "Edit_TBPMass3",    "Edit_TBPPos3x",
    "Edit_TBPPos3y", "Edit_TBPVel3x", "Edit_TBPVel3y", "Edit_TBPStep",  "Edit_TBPStepCoef", "Edit_MBPMassi",
    "Edit_MBPPosix", "Edit_MBPPosiy", "Edit_MBPVelix", "Edit_MBPVeliy", "Edit_MBPStep",     "Edit_MBPStepCoef"};
const std::vector<std::string> kWaitFields = {"Edit_TBPWait", "Edit_MBPWait"};
const std::vector<std::string> kButtons = {"Button_TBPAnim",       "Button_TBPReset",     "Button_TBPAdjust",
                                           "CheckBox_TBPAutoStep", "Button_MBPAnim",      "Button_MBPReset",
                                           "Button_MBPAdjust",     "CheckBox_MBPAutoStep"};
const std::vector<std::string> kImages = {"Image_TBP", "Image_MBP"};

const std::vector<std::string> kExtremeFloats = {"1e308",
                                                 "-1e308",
                                                 "1.7976931348623157e308",
                                                 "1.79769313486231e308",
                                                 "1e-320",
                                                 "-1e-320",
                                                 "4.9e-324",
                                                 "0",
                                                 "-0",
                                                 "1",
                                                 "-1",
                                                 "1e-300",
                                                 "1e300",
                                                 "1e150",
                                                 "123456789012345678901234567890",
                                                 "0.0000001",
                                                 "1e-9"};
const std::vector<std::string> kRefusedFloats = {
    "",      " ",    "abc",   "nan",    "NaN",    "inf", "-inf", "Infinity", "1,5", "1e", "e5", ".",   "-",    "+-1",
    "1.2.3", "0x10", "1e400", "-1e400", "1e-400", "1 2", "1d",   "--1",      "１",  "½",  "٣",  "1e+", "0.5.", "1_000"};
const std::vector<std::string> kOtherWaits = {"-1", "-2147483648", "2147483647", "2147483648", "10", "100",        "",
                                              "x",  "1.5",         "1e3",        " 3 ",        "+2", "99999999999"};
const std::vector<std::string> kQuietlyRefusedCounts = {"0", "-1", "-2147483648"};
const std::vector<std::string> kRefusedCounts = {"2147483647", "536870912", "536870911", "1000000000", "9999999999",
                                                 "",           "three",     "1.0",       "1e3",        "2,5"};
const std::string kMutationAlphabet = "0123456789+-.eE ,xa";

class ActionGenerator {
 public:
  explicit ActionGenerator(std::uint64_t seed) : rng_(seed) {}

  Action Next() {
    const int roll = Uniform(0, 99);
    if (roll < 35) return TypeAction();
    if (roll < 45) return {Kind::Click, Pick(kButtons)};
    if (roll < 51) return SelectorAction();
    if (roll < 59) return PointerAction(Kind::Press);
    if (roll < 74) return PointerAction(Kind::Move);
    if (roll < 81) return PointerAction(Kind::Release);
    if (roll < 85) return ResizeAction();
    if (roll < 98) {
      Action a{Kind::Wait};
      a.x = Pick(std::vector<int>{0, 0, 1, 1, 2, 3, 5});
      return a;
    }
    return {Kind::Tab, std::to_string(Uniform(0, 1))};
  }

 private:
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  template <class T>
  const T& Pick(const std::vector<T>& from) {
    return from[static_cast<std::size_t>(Uniform(0, static_cast<int>(from.size()) - 1))];
  }

  std::string ModerateNumber() {
    const double v = std::uniform_real_distribution<double>(-3.0, 3.0)(rng_);
    std::ostringstream out;
    const int style = Uniform(0, 3);
    if (style == 0)
      out << std::setprecision(Uniform(1, 17)) << v;
    else if (style == 1)
      out << std::scientific << std::setprecision(Uniform(0, 10)) << v;
    else if (style == 2)
      out << Uniform(-5, 5);
    else
      out << (v < 0 ? "" : "+") << std::fixed << std::setprecision(Uniform(0, 6)) << v;
    std::string s = out.str();
    if (Uniform(0, 9) == 0) s = " " + s + " ";
    return s;
  }

  std::string FloatText() {
    const int roll = Uniform(0, 99);
    if (roll < 40) return ModerateNumber();
    if (roll < 60) return Pick(kExtremeFloats);
    if (roll < 85) return Pick(kRefusedFloats);
    std::string s = ModerateNumber();
    const char c =
        kMutationAlphabet[static_cast<std::size_t>(Uniform(0, static_cast<int>(kMutationAlphabet.size()) - 1))];
    const auto at = static_cast<std::size_t>(Uniform(0, static_cast<int>(s.size())));
    if (Uniform(0, 1) == 0 || s.empty())
      s.insert(at, 1, c);
    else
      s[std::min(at, s.size() - 1)] = c;
    return s;
  }

  std::string CountText() {
    const int roll = Uniform(0, 99);
    if (roll < 40) return std::to_string(Uniform(1, 10));
    if (roll < 55) return std::to_string(Uniform(11, kLargestTypedValidCount));
    if (roll < 70) return Pick(kQuietlyRefusedCounts);
    return Pick(kRefusedCounts);
  }

  Action TypeAction() {
    const int roll = Uniform(0, 99);
    if (roll < 12) return {Kind::Type, "Edit_MBPNumber", CountText()};
    if (roll < 24) {
      const std::string wait = Uniform(0, 2) != 0 ? std::to_string(Uniform(0, 5)) : Pick(kOtherWaits);
      return {Kind::Type, Pick(kWaitFields), wait};
    }
    return {Kind::Type, Pick(kFloatFields), FloatText()};
  }

  Action SelectorAction() {
    Action a{Kind::SelectorKey, "ComboBox_MBPBodyi"};
    a.key = Pick(std::vector<Qt::Key>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End,
                                      Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_B});
    return a;
  }

  Action PointerAction(Kind kind) {
    Action a{kind, Pick(kImages)};
    const int button = Uniform(0, 9);
    a.button = button < 7 ? Qt::LeftButton : button < 9 ? Qt::RightButton : Qt::MiddleButton;
    const int anchor = Uniform(0, 9);
    if (anchor < 5) {
      a.x = Uniform(-200, 1200);
      a.y = Uniform(-200, 900);
    } else {
      a.anchor = anchor < 8 ? Anchor::Body : Anchor::Handle;
      a.body = Uniform(0, 1000);  // taken modulo the body count when it happens
      a.x = Uniform(-30, 30);
      a.y = Uniform(-30, 30);
    }
    return a;
  }

  Action ResizeAction() {
    Action a{Kind::Resize};
    const bool tiny = Uniform(0, 2) == 0;
    a.x = tiny ? Uniform(0, 260) : Uniform(0, 1200);
    a.y = tiny ? Uniform(0, 120) : Uniform(0, 900);
    return a;
  }

  std::mt19937_64 rng_;
};

std::vector<Action> Generate(std::uint64_t seed, int count) {
  ActionGenerator generator(seed);
  std::vector<Action> actions;
  actions.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) actions.push_back(generator.Next());
  return actions;
}

/// Pixel coordinates far away or not finite, as a far-away drawing leaves them,
/// are brought within reach of an int.
int ReachablePixel(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(v, -1e6, 1e6));
}

struct Failure {
  std::size_t index = 0;  // of the action after which an invariant broke
  std::string message;
};

class RandomUserTest : public FormTest, public ::testing::WithParamInterface<std::uint64_t> {
 protected:
  /// Runs the actions on a fresh window; the first failure, if any.
  std::optional<Failure> Replay(const std::vector<Action>& actions) {
    FreshForm();
    std::optional<Failure> failure;
    for (std::size_t i = 0; i < actions.size() && !failure; ++i) {
      std::string broken = Perform(actions[i]);
      if (!broken.empty()) failure = Failure{i, std::move(broken)};
    }
    ReleaseHeldButtons();
    return failure;
  }

 private:
  void FreshForm() {
    form.reset();
    errors.clear();
    form = std::make_unique<TForm_Velmora>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    widgets_.clear();
    for (QWidget* w : form->findChildren<QWidget*>()) widgets_[w->objectName().toStdString()] = w;
    ticks_ = 0;
    for (Timer* timer : {form->Timer_TBP, form->Timer_MBP})
      QObject::connect(timer, &Timer::Tick, form.get(), [this](Timer*) { ++ticks_; });
  }

  template <class W = QWidget>
  W* Widget(const std::string& name) {
    W* w = qobject_cast<W*>(widgets_.at(name));
    if (w == nullptr) throw std::logic_error("no widget " + name);
    return w;
  }

  /// A user works on the tab that shows the control.
  void ShowTabOf(const std::string& name) { ShowTab(name.find("MBP") != std::string::npos ? 1 : 0); }
  void ShowTab(int index) {
    QTabWidget* tabs = form->PageControl_Velmora;
    if (tabs->currentIndex() != index)
      QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
  }

  QPoint PointerPosition(const Action& a) {
    if (a.anchor == Anchor::Pixel) return {a.x, a.y};
    const bool multi = a.widget == "Image_MBP";
    const int n = multi ? form->MultiBodyModel.Count : ThreeBodyModel::kBodies;
    const int body = a.body % std::max(n, 1);
    const std::vector<Point2D>& screen =
        multi
            ? (a.anchor == Anchor::Body ? form->MultiBodyViewState.BodyScreen : form->MultiBodyViewState.HandleScreen)
            : (a.anchor == Anchor::Body ? form->ThreeBodyViewState.BodyScreen : form->ThreeBodyViewState.HandleScreen);
    return {ReachablePixel(screen[body].x) + a.x, ReachablePixel(screen[body].y) + a.y};
  }

  void Pointer(const Action& a) {
    QWidget* image = Widget(a.widget);
    const QPoint at = PointerPosition(a);
    if (a.kind == Kind::Press) {
      QTest::mousePress(image, a.button, {}, at);
      held_.push_back(a.button);
    } else if (a.kind == Kind::Release) {
      QTest::mouseRelease(image, a.button, {}, at);
      held_.erase(std::remove(held_.begin(), held_.end(), a.button), held_.end());
    } else {
      QTest::mouseMove(image, at);
    }
  }

  void ReleaseHeldButtons() {
    if (form == nullptr) return;
    for (Qt::MouseButton b : held_) QTest::mouseRelease(form->Image_TBP, b);
    held_.clear();
  }

  /// Like Type, also for characters that have no key of their own (QTest maps
  /// only ASCII to keys): those arrive as text, as an input method sends them.
  static void TypeText(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    for (const QChar c : text) {
      if (c.unicode() < 0x80) {
        QTest::keyClick(field, c.toLatin1());
        continue;
      }
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(field, &press);
      QApplication::sendEvent(field, &release);
    }
    QTest::keyClick(field, Qt::Key_Return);
  }

  /// Does one action; the first broken invariant afterwards, or "".
  std::string Perform(const Action& a) {
    const ModelSnapshot before(*form);
    const std::size_t errorsBefore = errors.size();
    const int ticksBefore = ticks_;
    const int clocksRunning = int{form->Timer_TBP->Enabled()} + int{form->Timer_MBP->Enabled()};
    switch (a.kind) {
      case Kind::Type: {
        ShowTabOf(a.widget);
        TypeText(Widget<QLineEdit>(a.widget), QString::fromUtf8(a.text));
        break;
      }
      case Kind::Click:
        ShowTabOf(a.widget);
        Click(Widget<QAbstractButton>(a.widget));
        break;
      case Kind::SelectorKey: {
        ShowTabOf(a.widget);
        QWidget* selector = Widget(a.widget);
        selector->setFocus();
        QTest::keyClick(selector, a.key);
        break;
      }
      case Kind::Press:
      case Kind::Move:
      case Kind::Release:
        ShowTabOf(a.widget);
        Pointer(a);
        break;
      case Kind::Resize:
        form->resize(a.x, a.y);
        QApplication::processEvents();
        break;
      case Kind::Wait:
        QTest::qWait(a.x);
        break;
      case Kind::Tab:
        ShowTab(std::stoi(a.widget));
        break;
    }

    if (std::string broken = BrokenInvariant(*form); !broken.empty()) return broken;
    const std::size_t newErrors = errors.size() - errorsBefore;
    // A failed step stops its clock: each running clock may fail once, and a
    // typed text or a fit that overflows may be refused once; anything more is
    // a stream of error boxes.
    const bool refusable =
        a.kind == Kind::Type || (a.kind == Kind::Click && a.widget.find("Adjust") != std::string::npos);
    const std::size_t allowed = static_cast<std::size_t>(clocksRunning) + (refusable ? 1 : 0);
    if (newErrors > allowed) return std::to_string(newErrors) + " errors from one action, the last: " + errors.back();
    // With no tick in between, an error can only be a refused input.
    if (newErrors > 0 && ticks_ == ticksBefore && !(ModelSnapshot(*form) == before))
      return "a refused input changed the model (error: " + errors.back() + ")";
    return "";
  }

  std::map<std::string, QWidget*> widgets_;
  std::vector<Qt::MouseButton> held_;
  int ticks_ = 0;
};

TEST_P(RandomUserTest, TenThousandActionsKeepEveryInvariant) {
  const std::uint64_t seed = GetParam();
  const std::vector<Action> actions = Generate(seed, kActionsPerSeed);
  const std::optional<Failure> failure = Replay(actions);
  if (!failure) return;

  // The failing prefix, confirmed on a fresh window (ticks make replays
  // timing-dependent), then cut down by leaving out ever smaller runs of
  // actions for as long as the result still fails, within a time budget.
  std::vector<Action> shortest(actions.begin(), actions.begin() + static_cast<std::ptrdiff_t>(failure->index) + 1);
  Failure last = *failure;
  const bool reproduced = Replay(shortest).has_value();
  const auto deadline = std::chrono::steady_clock::now() + kShrinkBudget;
  for (std::size_t chunk = shortest.size() / 2; reproduced && chunk >= 1; chunk /= 2) {
    for (std::size_t start = 0; start + 1 < shortest.size();) {
      if (std::chrono::steady_clock::now() > deadline) break;
      std::vector<Action> candidate(shortest.begin(), shortest.begin() + static_cast<std::ptrdiff_t>(start));
      const std::size_t end = std::min(start + chunk, shortest.size() - 1);  // the failing action stays
      candidate.insert(candidate.end(), shortest.begin() + static_cast<std::ptrdiff_t>(end), shortest.end());
      if (const auto f = Replay(candidate)) {
        candidate.resize(f->index + 1);
        shortest = std::move(candidate);
        last = *f;
      } else {
        start = end;
      }
    }
  }
  std::ostringstream listing;
  const std::size_t shown = std::min<std::size_t>(shortest.size(), 80);
  for (std::size_t i = shortest.size() - shown; i < shortest.size(); ++i)
    listing << "  " << i << ": " << Describe(shortest[i]) << "\n";
  ADD_FAILURE() << "seed " << seed << ": after action #" << failure->index << " (" << Describe(actions[failure->index])
                << "): " << failure->message << "\n"
                << "failing prefix: the first " << failure->index + 1 << " actions, "
                << (reproduced ? "reproduced" : "NOT reproduced") << " on a fresh window\n"
                << "shortest failing sequence found: " << shortest.size() << " actions (" << last.message
                << "); its last " << shown << ":\n"
                << listing.str();
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomUserTest, ::testing::Values(11u, 23u, 47u, 97u),
                         [](const ::testing::TestParamInfo<std::uint64_t>& info) {
                           return "seed_" + std::to_string(info.param);
                         });

}  // namespace

}  // namespace velmora
