// The single-instance guard between real processes: a second start hands
// its arguments over and ends, the primary's place is free at once after it
// died, released it or quit, and a connection that does not identify itself
// is closed unheard. Every test names its own guard (VORDA_INSTANCE_NAME),
// so tests may run side by side.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDataStream>
#include <QLocalSocket>
#include <atomic>
#include <memory>

#include "core/single_application_p.h"
#include "support/delivery_recorder.h"
#include "support/helper_process.h"
#include "support/qstring_print.h"
#include "support/time_limits.h"

namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  SingleInstanceTest() {
    static std::atomic<int> counter{0};
    name_ = QString("vorda-instance-%1-%2").arg(getpid()).arg(counter++);
  }
  std::unique_ptr<THelperProcess> Start(const QStringList& arguments = {}) {
    return std::make_unique<THelperProcess>(HelperPath(), QStringList{"instance"} + arguments,
                                            QStringList{"VORDA_INSTANCE_NAME=" + name_});
  }
  // A start that must become primary; returns its block name.
  QString ExpectPrimary(THelperProcess& instance) {
    const QString line = instance.WaitForLine("primary ");
    EXPECT_FALSE(line.isEmpty()) << instance.Lines().join('\n').toStdString();
    return line.mid(8);
  }
  QString name_;
};

TEST_F(SingleInstanceTest, ASecondStartHandsItsArgumentsToTheFirstAndEnds) {
  auto primary = Start();
  ExpectPrimary(*primary);
  const struct {
    QStringList arguments;
    int id;
  } starts[] = {{{"-path=\"vordachatclient://open\""}, 1}, {{"two", "words"}, 2}};
  for (const auto& start : starts) {
    auto second = Start(start.arguments);
    ASSERT_TRUE(second->WaitForExit());
    EXPECT_EQ(second->process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->process().exitCode(), 0);
    EXPECT_EQ(second->Lines().value(0), QString("secondary %1").arg(start.id));
    const QString expected =
        QString("received %1 %2").arg(start.id).arg((QStringList{HelperPath(), "instance"} + start.arguments).join(' '));
    EXPECT_EQ(primary->WaitForLine("received " + QString::number(start.id)), expected);
  }
  EXPECT_FALSE(primary->Lines().contains("started")) << "a hand-over is no new instance";
}

// Each way the primary can go leaves the next start primary without delay.
TEST_F(SingleInstanceTest, ThePlaceOfAPrimaryThatWentIsTakenAtOnce) {
  const struct {
    const char* what;
    QByteArray command;  // empty: kill -9
    bool firstEnds;
  } ways[] = {
      {"killed", "", true},
      {"released", "release\n", false},
      {"quit through the global helper", "appquit\n", true},
  };
  for (const auto& way : ways) {
    auto first = Start();
    ExpectPrimary(*first);
    if (way.command.isEmpty()) {
      first->process().kill();
    } else {
      first->Write(way.command);
    }
    if (way.firstEnds) {
      ASSERT_TRUE(first->WaitForExit()) << way.what;
    } else {
      ASSERT_FALSE(first->WaitForLine("released").isEmpty()) << way.what;
    }
    auto next = Start({"next"});
    EXPECT_FALSE(next->WaitForLine("primary ").isEmpty()) << way.what << ": " << next->Lines().join('|').toStdString();
    // The guard's own decision, not the process start: a place held by the
    // gone primary would cost the 5 s abandonment wait or more.
    const QString guard = next->WaitForLine("guard ");
    ASSERT_FALSE(guard.isEmpty()) << way.what;
    EXPECT_LT(guard.section(' ', 1, 1).toInt(), 3000) << way.what;
    if (!way.firstEnds) {
      EXPECT_TRUE(first->Lines().filter("received").isEmpty()) << way.what;
    }
    next->Write("quit\n");
    EXPECT_TRUE(next->WaitForExit()) << way.what;
  }
}

// Writes header, init message and payload as a secondary would.
void SendAsSecondary(QLocalSocket& socket, const QByteArray& init, const QByteArray& payload) {
  QByteArray header;
  QDataStream stream(&header, QIODevice::WriteOnly);
  stream.setVersion(QDataStream::Qt_5_6);
  stream << static_cast<quint64>(init.size());
  socket.write(header + init + payload);
  socket.flush();
}

TEST_F(SingleInstanceTest, AConnectionWithABadInitMessageIsClosedUnheard) {
  auto primary = Start();
  const QString blockName = ExpectPrimary(*primary);
  const struct {
    const char* what;
    QByteArray init;
  } bad[] = {
      {"bad checksum", [&] {
         QByteArray init = initMessage(blockName, Reconnect, 7);
         init[init.size() - 1] = static_cast<char>(init[init.size() - 1] ^ 0x5a);
         return init;
       }()},
      {"other name", initMessage(blockName + "x", Reconnect, 7)},
  };
  for (const auto& message : bad) {
    QLocalSocket socket;
    socket.connectToServer(blockName);
    ASSERT_TRUE(socket.waitForConnected(5000)) << message.what;
    SendAsSecondary(socket, message.init, "hello");
    EXPECT_TRUE(RunEventsUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; })) << message.what;
  }
  QLocalSocket good;
  good.connectToServer(blockName);
  ASSERT_TRUE(good.waitForConnected(5000));
  SendAsSecondary(good, initMessage(blockName, Reconnect, 7), "hello");
  EXPECT_EQ(primary->WaitForLine("received"), "received 7 hello");
  EXPECT_EQ(primary->Lines().filter("received").size(), 1) << "nothing of the refused connections";
}

}  // namespace
