// Bodies on collision courses, run for thousands of real ticks at full speed
// on both tabs with fixed and adaptive steps. Every outcome must be either a
// finite state that keeps running, or one clear error with the state of the
// last good step kept, the clock stopped and no further error boxes.

#include <QComboBox>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "form_fixture.h"
#include "form_invariants.h"
#include "number_text.h"
#include "state_layout.h"

namespace velmora {

namespace {

constexpr int kTicks = 20000;
constexpr int kDeadlineMs = 60000;  // many times what a run takes even under the sanitizers: only a hang reaches it

struct Body {
  const char* mass;
  const char* x;
  const char* y;
  const char* vx;
  const char* vy;
};

struct Encounter {
  const char* name;
  std::vector<Body> bodies;
  const char* step = "0.0025";  // the fixed step; the adaptive one starts from it
};

// A light far-away third body fills the three-body tab's third place.
const Encounter kEncounters[] = {
    {"HeadOn", {{"1", "-1", "0", "1", "0"}, {"1", "1", "0", "-1", "0"}, {"0.001", "0", "50", "0", "0"}}},
    {"Grazing", {{"1", "-1", "1e-9", "1", "0"}, {"1", "1", "-1e-9", "-1", "0"}, {"0.001", "0", "50", "0", "0"}}},
    {"ThreeAtOnePoint", {{"1", "-1", "0", "1", "0"}, {"1", "1", "0", "-1", "0"}, {"1", "0", "1", "0", "-1"}}},
    {"StartTogether", {{"1", "0", "0", "0", "0"}, {"1", "0", "0", "0", "0"}, {"1", "1", "0", "0", "0"}}},
    // Massless bodies on a grid the step hits exactly: they meet at one point
    // after four steps, and the next derivative divides 0 by 0.
    {"MeetExactly", {{"0", "-1", "0", "1", "0"}, {"0", "1", "0", "-1", "0"}, {"0", "0", "50", "0", "0"}}, "0.25"},
    {"LoneBody", {{"1", "0", "0", "1", "0"}}},  // multi-body only: no pair for the adaptive rule
};

struct Case {
  const Encounter* encounter;
  bool multiBody;
  bool autoStep;
};

// Shown in test listings instead of the case's bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.encounter->name << (c.multiBody ? ", multi-body" : ", three-body")
       << (c.autoStep ? ", adaptive step" : ", fixed step");
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const Encounter& e : kEncounters)
    for (bool multiBody : {false, true})
      for (bool autoStep : {false, true})
        if (multiBody || e.bodies.size() == ThreeBodyModel::kBodies) cases.push_back({&e, multiBody, autoStep});
  return cases;
}

std::vector<std::uint64_t> Bits(const double* v, int n) {
  std::vector<std::uint64_t> bits;
  for (int i = 0; i < n; ++i) bits.push_back(std::bit_cast<std::uint64_t>(v[i]));
  return bits;
}

class CloseEncounterTest : public FormTest, public ::testing::WithParamInterface<Case> {
 protected:
  const double* State() const { return GetParam().multiBody ? form->MultiBodyModel.State : form->ThreeBodyModel.State; }
  int StateSize() const {
    return GetParam().multiBody ? velmora::StateSize(form->MultiBodyModel.Count) : ThreeBodyModel::kStateSize;
  }
  std::int32_t StepCount() const {
    return GetParam().multiBody ? form->MultiBodyModel.StepCount : form->ThreeBodyModel.StepCount;
  }
  Timer* Clock() const { return GetParam().multiBody ? form->Timer_MBP : form->Timer_TBP; }
  QPushButton* RunButton() const { return GetParam().multiBody ? form->Button_MBPAnim : form->Button_TBPAnim; }

  /// Types the bodies into the tab's fields, as a user would, clock stopped.
  void EnterBodies(const std::vector<Body>& bodies) {
    TForm_Velmora& f = *form;
    if (!GetParam().multiBody) {
      QLineEdit* fields[3][5] = {{f.Edit_TBPMass1, f.Edit_TBPPos1x, f.Edit_TBPPos1y, f.Edit_TBPVel1x, f.Edit_TBPVel1y},
                                 {f.Edit_TBPMass2, f.Edit_TBPPos2x, f.Edit_TBPPos2y, f.Edit_TBPVel2x, f.Edit_TBPVel2y},
                                 {f.Edit_TBPMass3, f.Edit_TBPPos3x, f.Edit_TBPPos3y, f.Edit_TBPVel3x, f.Edit_TBPVel3y}};
      for (std::size_t i = 0; i < bodies.size(); ++i) TypeBody(fields[i], bodies[i]);
      return;
    }
    f.PageControl_Velmora->setCurrentIndex(1);
    Type(f.Edit_MBPNumber, QString::number(bodies.size()));
    QLineEdit* fields[5] = {f.Edit_MBPMassi, f.Edit_MBPPosix, f.Edit_MBPPosiy, f.Edit_MBPVelix, f.Edit_MBPVeliy};
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      f.ComboBox_MBPBodyi->setFocus();
      QTest::keyClick(f.ComboBox_MBPBodyi, Qt::Key_Home);
      for (std::size_t k = 0; k < i; ++k) QTest::keyClick(f.ComboBox_MBPBodyi, Qt::Key_Down);
      TypeBody(fields, bodies[i]);
    }
  }

  static void TypeBody(QLineEdit* const (&fields)[5], const Body& b) {
    const char* values[5] = {b.mass, b.x, b.y, b.vx, b.vy};
    for (int k = 0; k < 5; ++k) Type(fields[k], values[k]);
  }
};

TEST_P(CloseEncounterTest, EndsFiniteOrInOneErrorWithTheLastGoodStateKept) {
  const Case& c = GetParam();
  TForm_Velmora& f = *form;
  EnterBodies(c.encounter->bodies);
  Type(c.multiBody ? f.Edit_MBPStep : f.Edit_TBPStep, c.encounter->step);
  if (c.autoStep) Click(c.multiBody ? f.CheckBox_MBPAutoStep : f.CheckBox_TBPAutoStep);
  Type(c.multiBody ? f.Edit_MBPWait : f.Edit_TBPWait, "0");
  ASSERT_TRUE(errors.empty()) << errors.front();

  // Watch every tick, right after the window's own handling of it.
  std::vector<std::uint64_t> lastGood = Bits(State(), StateSize());
  std::string broken;
  int ticks = 0;
  std::size_t errorsSeen = 0;
  QObject::connect(Clock(), &Timer::Tick, form.get(), [&](Timer*) {
    ++ticks;
    if (!broken.empty()) return;
    const std::vector<std::uint64_t> now = Bits(State(), StateSize());
    if (std::string b = BrokenInvariant(f); !b.empty()) broken = "tick " + std::to_string(ticks) + ": " + b;
    if (errors.size() > errorsSeen) {
      errorsSeen = errors.size();
      if (now != lastGood) broken = "a failed step changed State";
      if (Clock()->Enabled()) broken = "a failed step left the clock running";
      if (f.Edit_TBPPos1x->text().toStdString() != FloatToText(f.ThreeBodyModel.State[0]) ||
          f.Edit_MBPPosix->text().toStdString() !=
              FloatToText(f.MultiBodyModel.State[PositionIndex(std::max(0, f.ComboBox_MBPBodyi->currentIndex()))]))
        broken = "the fields do not show the state the failed step kept";
    }
    lastGood = now;
  });

  Click(RunButton());
  const auto start = std::chrono::steady_clock::now();
  // The event loop runs flat out (QTest's waits sleep between passes, which
  // would hold a clock with no wait to one tick per pass).
  auto elapsed = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  };
  bool settled = false;
  while (!settled && elapsed().count() < kDeadlineMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    settled = !broken.empty() || !errors.empty() || StepCount() >= kTicks;
  }
  const auto ms = elapsed();
  ASSERT_TRUE(settled) << "neither " << kTicks << " steps nor an error within " << kDeadlineMs << " ms";
  ASSERT_EQ(broken, "");

  if (errors.empty()) {
    EXPECT_TRUE(Clock()->Enabled());
    std::cout << "[ outcome  ] finite after " << ticks << " ticks (" << ms.count() << " ms)\n";
  } else {
    EXPECT_FALSE(errors.front().empty()) << "an error box without a message";
    EXPECT_EQ(RunButton()->text(), "Active");
    std::cout << "[ outcome  ] stopped after " << ticks << " ticks: " << errors.front() << "\n";
    // Stopped means stopped: no further ticks, no stream of error boxes.
    const int ticksAtStop = ticks;
    QTest::qWait(50);
    EXPECT_EQ(ticks, ticksAtStop);
    EXPECT_EQ(errors.size(), 1u);
  }
  EXPECT_EQ(BrokenInvariant(f), "");
}

INSTANTIATE_TEST_SUITE_P(Runs, CloseEncounterTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.encounter->name) +
                                  (info.param.multiBody ? "_MultiBody" : "_ThreeBody") +
                                  (info.param.autoStep ? "_AdaptiveStep" : "_FixedStep");
                         });

}  // namespace

}  // namespace velmora
