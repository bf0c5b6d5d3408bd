// The one-line sentences shown in place of a group notification (a message
// of type 6) and of a recalled message. The sentence functions are pure:
// every word, name and the reader's identity come in through TSentenceWords,
// so they run on any thread and in benchmarks without the program's
// singletons.
#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>

struct TSentenceWords {
  // The hint text of a key in the interface language ("" for an unknown key).
  std::function<QString(const QString&)> hint;
  // A contact's display name.
  std::function<QString(const QString&)> nameOf;
  // The name the reader sees for a member of the group, from its account
  // and its nick in the group (the remark, the friend's name, the nick...).
  std::function<QString(const QString& account, const QString& nick)> memberName;
  // The line for a recall of owner's message by revoker.
  std::function<QString(const QString&, const QString&)> revokerMsg;
  // The account the conversation model is signed in as (the reader of a
  // group notification).
  QString reader;
  // The account "me" of the recall sentences.
  QString me;
  // Whether the interface language separates words with spaces: the pieces
  // of a notification sentence (names and hints) are then joined by one.
  bool spaced = false;
};

// The words of the running program: HTranslator's hints and recall line,
// ImContactsManager's names and member names and the given reader; `me` is left to the
// recall sentence's caller.
TSentenceWords programSentenceWords(const QString& reader);

// The notification object of a type-6 message; an unparsable text or one
// that is not an object gives the empty object.
QJsonObject parseGroupNotify(const QString& content);

// The sentence of a notification object, chosen by its "notify" kind.
QString groupNotifySentence(const QJsonObject& obj, const TSentenceWords& words);

// The sentence shown in place of a recalled message: revoker is the account
// that recalled it ("" when the record names nobody), from its sender,
// sendFlag the recalled message's sendflag (1 sent by me).
QString revokeSentence(const QString& revoker, const QString& from, int sendFlag, const TSentenceWords& words);
