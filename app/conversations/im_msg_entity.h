// Stand-in for the conversation or message row over one QVariantMap: the
// members other code calls, doing nothing but noting each call
// (core/stand_in_calls.h).
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

class ImMsgEntity : public QObject {
  Q_OBJECT

 public:
  explicit ImMsgEntity(const QVariantMap& data, QObject* parent = nullptr);

  int unReadMsgCount();
  void setIsMute(bool isMute);
  void setAuthType(int authType);
  void setChampflag(int champflag);
  void setCrownType(int crownType);
  void setName(const QString& name);
  void setIcon(const QString& icon);

 private:
  QVariantMap m_data;
};
