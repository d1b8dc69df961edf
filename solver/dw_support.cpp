#include "dw_support.h"

#include <stdarg.h>

int dw_verbosity = 5;

void dw_printf(int importance_level, const char* format_string, ...) {
  if (dw_verbosity < importance_level) return;
  va_list ap;
  va_start(ap, format_string);
  vprintf(format_string, ap);
  va_end(ap);
}
