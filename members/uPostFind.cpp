#include "members/uPostFind.h"
