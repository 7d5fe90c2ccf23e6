#include "tests/quoted.h"
