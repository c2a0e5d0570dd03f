#pragma once

#include <QComboBox>
#include <QPushButton>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Unit_velmora.h"
#include "state_layout.h"

namespace velmora {

/// Every model value a refused input must leave alone, bit for bit.
struct ModelSnapshot {
  std::vector<std::uint64_t> bits;

  explicit ModelSnapshot(const TForm_Velmora& f) {
    const ThreeBodyModel& t = f.ThreeBodyModel;
    AddAll(t.Mass, ThreeBodyModel::kBodies);
    AddAll(t.State, ThreeBodyModel::kStateSize);
    AddAll(t.InitialState, ThreeBodyModel::kStateSize);
    Add(t.Step), Add(t.StepCoef), Add(t.AutoStep), Add(t.StepCount), Add(t.Time);
    Add(f.Timer_TBP->Interval()), Add(f.Timer_TBP->Enabled());

    const MultiBodyModel& m = f.MultiBodyModel;
    Add(m.Count);
    if (m.Count > 0 && m.Mass != nullptr && m.State != nullptr && m.InitialState != nullptr) {
      AddAll(m.Mass, m.Count);
      AddAll(m.State, StateSize(m.Count));
      AddAll(m.InitialState, StateSize(m.Count));
    }
    Add(m.Step), Add(m.StepCoef), Add(m.AutoStep), Add(m.StepCount), Add(m.Time);
    Add(f.Timer_MBP->Interval()), Add(f.Timer_MBP->Enabled());
  }

  bool operator==(const ModelSnapshot&) const = default;

 private:
  void Add(double v) { bits.push_back(std::bit_cast<std::uint64_t>(v)); }
  void Add(std::int64_t v) { bits.push_back(static_cast<std::uint64_t>(v)); }
  void Add(std::int32_t v) { Add(static_cast<std::int64_t>(v)); }
  void Add(bool v) { Add(static_cast<std::int64_t>(v)); }
  void AddAll(const double* v, int n) {
    for (int i = 0; i < n; ++i) Add(v[i]);
  }
};

/// The first broken invariant of the window's state, or "" when all hold:
/// model arrays consistent with Count, the selector with Count + 1 entries,
/// drag targets in range, finite states, and run buttons that tell their clock.
inline std::string BrokenInvariant(const TForm_Velmora& f) {
  auto nonFinite = [](const double* v, int n) {
    for (int i = 0; i < n; ++i)
      if (!std::isfinite(v[i])) return i;
    return -1;
  };
  auto caption = [](const QPushButton* run, const Timer* clock) {
    return run->text() == (clock->Enabled() ? "Disable" : "Active");
  };

  const ThreeBodyModel& t = f.ThreeBodyModel;
  if (f.ThreeBodyViewState.DragTarget < -1 || f.ThreeBodyViewState.DragTarget > 2 * ThreeBodyModel::kBodies)
    return "three-body DragTarget " + std::to_string(f.ThreeBodyViewState.DragTarget) + " out of -1..6";
  if (const int i = nonFinite(t.State, ThreeBodyModel::kStateSize); i >= 0)
    return "three-body State[" + std::to_string(i) + "] is " + std::to_string(t.State[i]);
  if (const int i = nonFinite(t.InitialState, ThreeBodyModel::kStateSize); i >= 0)
    return "three-body InitialState[" + std::to_string(i) + "] is " + std::to_string(t.InitialState[i]);
  if (!caption(f.Button_TBPAnim, f.Timer_TBP))
    return "three-body run button reads \"" + f.Button_TBPAnim->text().toStdString() + "\" with the clock " +
           (f.Timer_TBP->Enabled() ? "running" : "stopped");

  const MultiBodyModel& m = f.MultiBodyModel;
  const int n = m.Count;
  if (n < 1) return "multi-body Count " + std::to_string(n) + " below 1";
  if (m.Mass == nullptr || m.EvaluatedPositions == nullptr || m.InitialState == nullptr || m.State == nullptr ||
      m.NextState == nullptr)
    return "multi-body array missing with Count " + std::to_string(n);
  const ViewState& screen = f.MultiBodyViewState;
  const auto bodies = static_cast<std::size_t>(n);
  if (screen.BodyScreen.size() != bodies || screen.HandleScreen.size() != bodies)
    return "multi-body screen positions for " + std::to_string(screen.BodyScreen.size()) + " and " +
           std::to_string(screen.HandleScreen.size()) + " bodies with Count " + std::to_string(n);
  const QComboBox* selector = f.ComboBox_MBPBodyi;
  if (selector->count() != n + 1)
    return "selector holds " + std::to_string(selector->count()) + " entries for Count " + std::to_string(n);
  if (selector->itemText(n) != "body #*" || selector->itemText(n - 1) != QStringLiteral("body #%1").arg(n))
    return "selector entries do not end with body #" + std::to_string(n) + ", body #*";
  if (selector->currentIndex() < 0 || selector->currentIndex() > n)
    return "selector index " + std::to_string(selector->currentIndex()) + " out of 0.." + std::to_string(n);
  if (screen.DragTarget < -1 || screen.DragTarget > 2 * n)
    return "multi-body DragTarget " + std::to_string(screen.DragTarget) + " out of -1.." + std::to_string(2 * n);
  if (const int i = nonFinite(m.State, StateSize(n)); i >= 0)
    return "multi-body State[" + std::to_string(i) + "] is " + std::to_string(m.State[i]);
  if (const int i = nonFinite(m.InitialState, StateSize(n)); i >= 0)
    return "multi-body InitialState[" + std::to_string(i) + "] is " + std::to_string(m.InitialState[i]);
  if (!caption(f.Button_MBPAnim, f.Timer_MBP))
    return "multi-body run button reads \"" + f.Button_MBPAnim->text().toStdString() + "\" with the clock " +
           (f.Timer_MBP->Enabled() ? "running" : "stopped");
  return "";
}

}  // namespace velmora
