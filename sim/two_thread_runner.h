#pragma once

namespace velmora {

/// Work split in two parts: part 0 runs on the calling thread, part 1 on the
/// helper thread.
using TwoPartWork = void (*)(void* context, int part);

/// Runs work(context, 0) on the calling thread and work(context, 1) on the
/// helper thread, and returns when both are done. One helper thread serves
/// the whole process: it starts on the first call and is joined when the
/// process exits. The floating-point flags raised on the helper are raised on
/// the calling thread too, so that the caller sees what one thread would have
/// raised. If part 0 throws, the helper's part is still waited for before the
/// exception leaves. Calls from several threads are served one after the
/// other.
void RunOnTwoThreads(TwoPartWork work, void* context);

}  // namespace velmora
