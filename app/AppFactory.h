// The one place that says which application the program runs.
#pragma once

#include <memory>

#include "engine/director/Application.h"

std::unique_ptr<eng::Application> makeApplication();
