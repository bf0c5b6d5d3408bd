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
// all of it, and then the rest of that word too. Only what touches the
// address is judged, with the run beside it (up to a blank, a CJK sentence
// sign or bracket). Before it, after opening brackets and quotes if any: the
// text's start, a blank, a CJK sentence sign or bracket, before a scheme an
// ASCII one; or a CJK letter, before a scheme also a sign that is no part of
// an address (an emoji, an arrow, "※"), where the run before holds no ".",
// "/", "@" or ":" in any form (ASCII, fullwidth, ideographic) and, for an
// address without a scheme, no Latin letter or digit. A colon, and before a
// scheme "。", ends that run ("GitHub地址：https://..."). After it, after
// closing punctuation if any: the text's end, a blank, an opening bracket
// or quote, anything after a CJK sentence sign, a scheme after an ASCII one,
// or a CJK letter where the rest of the run holds no such sign and no Latin
// letters or digits on both sides of one other character ("第2页", not
// "看paypal丶com"); after "。" also a word that cannot read as more of the
// address ("。Thanks" after a path). "。" right after a host and a Latin
// letter or digit is a longer host ("bank.co。jp"): plain. CJK letters that
// pass for Latin letters or signs (丨 〇 一 ー 丶, Hangul jamo, Bopomofo...)
// touching an address want no Latin letter or digit in their run at all.
// Anything else (an invisible character, a combining mark, a letter of
// another script, a sign that passes for a dot, a slash, a hyphen or an at
// sign) leaves the address plain. Sentence punctuation ending an address
// (".", ":", "?") is not part of its link. Linear in the text's length.
QVector<TextLinkPiece> SplitTextLinks(const QString& text);
