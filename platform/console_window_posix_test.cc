#include "platform/terminal_session_posix.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct SessionCase {
  const char* name;
  long pid, session, terminal_session;
  bool window_closes;
  friend void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.name; }
};

class LeadsTerminalSession : public testing::TestWithParam<SessionCase> {};

// A terminal program starts the tool as the leader of a new session on its terminal; a shell
// leads the session of what it starts.
TEST_P(LeadsTerminalSession, OnlyWhenTheProcessLeadsTheSessionOfItsTerminal) {
  EXPECT_EQ(platform::leads_terminal_session(GetParam().pid, GetParam().session,
                                             GetParam().terminal_session),
            GetParam().window_closes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeadsTerminalSession,
    testing::Values(SessionCase{"StartedByATerminalProgram", 700, 700, 700, true},
                    SessionCase{"StartedByAShell", 700, 650, 650, false},
                    SessionCase{"NoTerminalOnStandardInput", 700, 700, -1, false},
                    SessionCase{"OwnSessionAnotherSessionsTerminal", 700, 700, 650, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
