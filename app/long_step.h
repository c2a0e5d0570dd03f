#pragma once

// A step that may take long. It runs on a thread of its own while the window
// waits for it: first, for a tenth of a second, without handling events, so
// that a short step looks and costs as it would on the window's own thread
// (a pause that short goes unnoticed); then in an event loop of its own, the
// window busy (window_busy.h), repainting and following resizes, its input
// held. Half a second into the step a progress dialog opens over the window:
// the tab, the body count, the share of the step's work done, the time left,
// and "Cancel"; at once for a step that follows one of the same system that
// showed it (a running clock's next step). Cancel, Escape or closing the
// window asks the step to stop.
//
// Held input (the window's and that of a popup open over it, such as the
// selector's list): a button clicked during the step is clicked once when it
// ends (however often it was clicked, so that the run button does not toggle
// for every click), keys typed are handed on in order, other pointer input is
// not acted on. Once the dialog has opened, input to the window is dropped: the
// window waits in the dialog, where the user acts. Nothing held is handed on
// after a cancel (a click on "Disable" would start the clock again).

#include <chrono>
#include <cstdint>
#include <functional>

#include "step_progress.h"

class QWidget;

/// How long a step runs before the progress dialog opens. Sooner, the dialog
/// would flash up for steps that are nearly done; later, a window that holds
/// its input would look hung.
inline constexpr std::chrono::milliseconds kProgressDialogDelay{500};

/// Runs step on a thread of its own, the window of tabControl waiting as above,
/// and returns when it has ended; meanwhile, right after the step has started,
/// runs on the window's thread what needs nothing the step writes (the frame
/// of the state before it). Rethrows the step's error; a step cancelled before
/// its end throws velmora::StepCancelled. Returns whether the user asked to stop
/// although the step ran to its end (it ended before it saw the cancel).
bool RunLongStep(QWidget* tabControl, std::int64_t bodies, const std::function<void(velmora::StepProgress&)>& step,
                 const std::function<void()>& meanwhile);
