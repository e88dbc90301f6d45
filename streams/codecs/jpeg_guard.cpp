/*
 * Turns libjpeg's fatal errors into jumps to the point that enter() armed, and silences its
 * messages.
 */
#include "streams/codecs/jpeg_guard.h"

#include <cstring>

JpegGuard::JpegGuard(const std::jmp_buf* on_error) : jpeg_error_mgr(), has_callers_point_(on_error != nullptr) {
  if (on_error) std::memcpy(&callers_point_, on_error, sizeof callers_point_);
  // Fills in all the handlers, so the two replacements must follow it.
  jpeg_std_error(this);
  error_exit = [](j_common_ptr record) { std::longjmp(static_cast<JpegGuard*>(record->err)->resume_point_, 1); };
  output_message = [](j_common_ptr) {};
}

void JpegGuard::resume_caller() {
  if (has_callers_point_) std::longjmp(callers_point_, 1);
}
