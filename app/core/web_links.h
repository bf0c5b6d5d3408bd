// Addresses from other people: which of them may be handed to the desktop or
// the embedded web view, and where a message text holds them. Pure
// functions, any thread.
#pragma once

#include <QString>
#include <QUrl>
#include <QVector>

// The address as the desktop may receive it: http or https with a host and
// no user info, or mailto with one plain address and nothing after it (a
// mail client may read "?attach=" as a file to send). The scheme comes back
// in small letters and a host in its ASCII form, so a look-alike name shows
// as what it is. "" for anything else: other schemes in any letter case
// (file, smb, javascript, data...), relative and UNC paths, blanks, control
// and layout characters, backslashes.
QString SafeDesktopLink(const QString& address);

// The same for the embedded web view: http and https only.
QString SafeWebPageLink(const QString& address);

// Whether an embedded web view may go where its engine is asked to: the
// navigation of any frame, a redirect, a page's new window. SafeWebPageLink
// on the URL's encoded form, since its decoded text shows an encoded blank
// of an ordinary address as a blank.
bool WebViewMayLoad(const QUrl& url);

// A run of a message text: plain, or an address shown as typed with the
// target it opens.
struct TextLinkPiece {
  QString text;
  QString link;  // "" for plain text
};

// The text cut into plain runs and links, in order, their texts joined the
// whole text. A found address is linked in any letter case: a mail address
// to "mailto:", a web address without a scheme to "http://"; one whose
// target SafeDesktopLink refuses stays plain text. So does one that is not
// the whole word around it, where a sign could make part of a word pass for
// all of it, and then the rest of that word too. Before the address, after
// opening brackets and quotes if any: the text's start, a blank, or, for an
// address beginning with "http://" or "https://", a Chinese, Japanese or
// Korean sentence sign or bracket, or a CJK letter or sign with no Latin
// letter or digit before it up to a blank or such a sign; never the
// fullwidth "/", ".", "@", ":" or the halfwidth ideographic full stop. After
// it, after closing punctuation if any (".", ",", ")", "。", "，", "」"...):
// the text's end, a blank, an opening bracket or quote, or a CJK letter with
// no Latin letter or digit after it up to a blank or a CJK sentence sign or
// bracket; after "。" also a word that holds no sign that may pass for a
// dot, slash, at sign or colon ("。Thanks"). Anything else (an invisible
// character, a combining mark, a letter of another script, a sign that
// passes for a dot, a slash, a hyphen or an at sign) leaves the address
// plain. Sentence punctuation ending an address (".", ":", "?") is not part
// of its link. Linear in the text's length.
QVector<TextLinkPiece> SplitTextLinks(const QString& text);
