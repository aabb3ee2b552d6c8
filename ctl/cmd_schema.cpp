#include "ctl/commands.h"
int cmdSchema(const QStringList&) { return 1; }
