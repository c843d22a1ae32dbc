// Every way out of the program passes through here, so no backend has catch clauses of
// its own and no error can leave without a message.
#include "window/ending.h"

#include <new>

#include "engine/quit.h"

namespace sf {
namespace {

Ending Failure(const std::string& what) {
  return {kExitFailure, "straight-four: " + what};
}

}  // namespace

Ending RunToEnd(const std::function<void()>& program) {
  try {
    program();
  } catch (const QuitRequested&) {
    return {};  // every destructor on the way here has already run
  } catch (const std::bad_alloc&) {
    return Failure("out of memory");
  } catch (const std::exception& error) {
    return Failure(error.what());  // a frame names itself: "Image7: ..."
  }
  return Failure("the frame loop ended by itself");  // it never returns; say so if it did
}

}  // namespace sf
