// One run of the program helper (app_program_helper) or of the program
// itself: started with this process's environment plus some variables, its
// output read line by line as it comes.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

class THelperProcess {
 public:
  // Starts program with arguments; extra holds "NAME=value" items.
  THelperProcess(const QString& program, const QStringList& arguments, const QStringList& extra = {});
  ~THelperProcess();

  // Waits for a line that starts with prefix and returns it ("" when none
  // came within the limit).
  QString WaitForLine(const QString& prefix, std::chrono::milliseconds limit = std::chrono::milliseconds(20000));
  // Every line so far.
  QStringList Lines();
  // Waits for the process to end; false when it did not within the limit.
  bool WaitForExit(std::chrono::milliseconds limit = std::chrono::milliseconds(20000));
  void Write(const QByteArray& bytes);
  QProcess& process() { return *process_; }

 private:
  std::unique_ptr<QProcess> process_;
  QStringList lines_;
  QByteArray pending_;
};

// The helper executable beside the test.
QString HelperPath();
