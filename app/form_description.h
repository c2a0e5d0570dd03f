#pragma once

#include <QMainWindow>

#include "tab_controls.h"
#include "ui_Unit_velmora.h"

/// Builds the main window from its description (Unit_velmora.ui) and adds what
/// the description cannot say: the named menu separators, the page frame the
/// layout was made for, Return on a focused button, the names and descriptions
/// screen readers give the controls, and the first focus.
/// Connects no event; the form does that.
void BuildFormDescription(QMainWindow& window, Ui::TForm_Velmora& ui);

/// The controls of one tab in the window description.
TabControls ControlsOf(const Ui::TForm_Velmora& ui, FormTab tab);
