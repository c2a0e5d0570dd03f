#pragma once

class Image;
class QCheckBox;
class QLineEdit;
class QPushButton;

/// The window's two tabs.
enum class FormTab { ThreeBody, MultiBody };
inline constexpr FormTab kFormTabs[] = {FormTab::ThreeBody, FormTab::MultiBody};

/// The controls both tabs have, by role.
struct TabControls {
  QPushButton* run;  // "Active" while stopped, "Disable" while running
  QPushButton* reset;
  QPushButton* adjust;
  QCheckBox* autoStep;
  QLineEdit* step;
  QLineEdit* stepCoef;
  QLineEdit* wait;
  Image* image;
};
