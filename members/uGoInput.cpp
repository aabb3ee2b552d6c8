#include "members/uGoInput.h"
