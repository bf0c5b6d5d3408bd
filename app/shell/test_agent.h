// The journey test's way into the program: in the test build type only, a
// library named by VORDA_TEST_AGENT is loaded and its start function run
// (tests/app/app_journey_agent.cpp). Other build types never read the
// variable.
#pragma once

void loadTestAgent();
