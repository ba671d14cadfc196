// The library headers plus the test framework, compiled once per test program (KELVARON_PCH).
#pragma once
#include "kelvaron_pch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
