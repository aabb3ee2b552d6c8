#include "members/solarlunar.h"
