#pragma once

#include <QImage>
#include <QMainWindow>
#include <memory>

#include "body_value.h"
#include "multi_body_model.h"
#include "pointer_gestures.h"
#include "simulation_tab.h"
#include "tab_controls.h"
#include "three_body_model.h"
#include "timer.h"
#include "ui_Unit_velmora.h"
#include "view_state.h"
#include "view_transform.h"

/// The main window. It holds all state of both tabs; every event handler is
/// one of its methods and takes its sender (null: change data and fields
/// without drawing). The two tabs' shared behaviour lives in SimulationTab and
/// PointerGestures; the handlers below are the named entry points into it.
class TForm_Velmora : public QMainWindow, public Ui::TForm_Velmora {
  Q_OBJECT

 public:
  explicit TForm_Velmora(QWidget* owner = nullptr);
  ~TForm_Velmora() override;

  /// The controls both tabs have, of one tab.
  TabControls Controls(FormTab tab) const;

  // Three-body tab.
  void Button_TBPAnimClick(QObject* Sender);
  void Button_TBPResetClick(QObject* Sender);
  void Button_TBPAdjustClick(QObject* Sender);
  void Edit_TBPMass1ReturnPressed(QObject* Sender);
  void Edit_TBPPos1xReturnPressed(QObject* Sender);
  void Edit_TBPPos1yReturnPressed(QObject* Sender);
  void Edit_TBPVel1xReturnPressed(QObject* Sender);
  void Edit_TBPVel1yReturnPressed(QObject* Sender);
  void Edit_TBPMass2ReturnPressed(QObject* Sender);
  void Edit_TBPPos2xReturnPressed(QObject* Sender);
  void Edit_TBPPos2yReturnPressed(QObject* Sender);
  void Edit_TBPVel2xReturnPressed(QObject* Sender);
  void Edit_TBPVel2yReturnPressed(QObject* Sender);
  void Edit_TBPMass3ReturnPressed(QObject* Sender);
  void Edit_TBPPos3xReturnPressed(QObject* Sender);
  void Edit_TBPPos3yReturnPressed(QObject* Sender);
  void Edit_TBPVel3xReturnPressed(QObject* Sender);
  void Edit_TBPVel3yReturnPressed(QObject* Sender);
  void CheckBox_TBPAutoStepClick(QObject* Sender);
  void Edit_TBPStepReturnPressed(QObject* Sender);
  void Edit_TBPStepCoefReturnPressed(QObject* Sender);
  void Edit_TBPWaitReturnPressed(QObject* Sender);
  void Panel_TBPAnimResize(QObject* Sender);
  void Image_TBPMouseDown(QObject* Sender, Qt::MouseButton Button, int X, int Y);
  void Image_TBPMouseMove(QObject* Sender, int X, int Y);
  void Image_TBPMouseUp(QObject* Sender, Qt::MouseButton Button, int X, int Y);
  void Timer_TBPTimer(QObject* Sender);

  // Multi-body tab.
  void Button_MBPAnimClick(QObject* Sender);
  void Button_MBPResetClick(QObject* Sender);
  void Button_MBPAdjustClick(QObject* Sender);
  void Edit_MBPNumberReturnPressed(QObject* Sender);
  void ComboBox_MBPBodyiChange(QObject* Sender);
  void Edit_MBPMassiReturnPressed(QObject* Sender);
  void Edit_MBPPosixReturnPressed(QObject* Sender);
  void Edit_MBPPosiyReturnPressed(QObject* Sender);
  void Edit_MBPVelixReturnPressed(QObject* Sender);
  void Edit_MBPVeliyReturnPressed(QObject* Sender);
  void CheckBox_MBPAutoStepClick(QObject* Sender);
  void Edit_MBPStepReturnPressed(QObject* Sender);
  void Edit_MBPStepCoefReturnPressed(QObject* Sender);
  void Edit_MBPWaitReturnPressed(QObject* Sender);
  void Panel_MBPAnimResize(QObject* Sender);
  void Image_MBPMouseDown(QObject* Sender, Qt::MouseButton Button, int X, int Y);
  void Image_MBPMouseMove(QObject* Sender, int X, int Y);
  void Image_MBPMouseUp(QObject* Sender, Qt::MouseButton Button, int X, int Y);
  void Timer_MBPTimer(QObject* Sender);

  Timer* Timer_TBP;
  Timer* Timer_MBP;

  // The form's own data. Each model has its view record beside it: the world
  // rectangle, the screen positions of its bodies and the pointer gesture.
  std::unique_ptr<QImage> ThreeBodyBitmap;
  velmora::ViewTransform ThreeBodyView;
  velmora::ThreeBodyModel ThreeBodyModel;
  velmora::ViewState ThreeBodyViewState{velmora::ThreeBodyModel::kBodies};
  std::unique_ptr<QImage> MultiBodyBitmap;
  velmora::ViewTransform MultiBodyView;
  velmora::MultiBodyModel MultiBodyModel;
  velmora::ViewState MultiBodyViewState;

 private:
  void ConnectEvents();
  void RefreshThreeBodyFields();
  void ShowThreeBodyDrag(int body, bool velocity);
  void CommitThreeBodyField(QObject* Sender, QLineEdit* field);
  void CommitMultiBodyField(QObject* Sender, QLineEdit* field, BodyValue value);
  void ReplaceBitmap(std::unique_ptr<QImage>& bitmap, QWidget* panel, Image* image);

  // Made once the controls they drive exist.
  std::unique_ptr<SimulationTab<velmora::ThreeBodyModel>> threeBodyTab_;
  std::unique_ptr<SimulationTab<velmora::MultiBodyModel>> multiBodyTab_;
  std::unique_ptr<PointerGestures<velmora::ThreeBodyModel>> threeBodyPointer_;
  std::unique_ptr<PointerGestures<velmora::MultiBodyModel>> multiBodyPointer_;
  /// Set when the selector's current entry changes, taken by the user's choice
  /// that follows: choosing the entry already chosen leaves the fields alone.
  bool selectorEntryChanged_ = false;
};

/// The main window, from the moment the application has created it.
extern TForm_Velmora* Form_Velmora;
