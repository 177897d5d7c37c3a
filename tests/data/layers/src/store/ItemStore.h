#pragma once
#include "api/Item.h"
