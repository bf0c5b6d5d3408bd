// The steps of the program's start-up and end that main runs and the tests
// run the same way.
#pragma once

#include <QString>
#include <memory>

class ImCreateClassManager;
class QObject;
class QQmlApplicationEngine;
class QQmlContext;
class SingleApplication;

// A second start: sends the application's arguments, joined by blanks, in
// UTF-8 to the running instance (100 ms), whether or not that succeeds.
void handOverToPrimary(SingleApplication& app);
// Publishes "hConfig", "hTranslator", "hGlobal", "hClipboard", "sApp" (the
// application) and "hIconImageCacheHelper", in that order.
void publishContextProperties(QQmlContext* rootContext, QObject* application);
// Registers the QML types of the pages: the language, the seventeen
// enumeration holders of "HGlobal", the tray types, the file dialog and its
// two enumerations, the screen capture, and QZXing 2.3 with its image
// provider "QZXing".
void registerQmlTypes(QQmlApplicationEngine& engine);
// Makes Qt's TLS connections verify their peers against the system's
// certificate authorities plus those of extraCaFile (when it names one).
void applyTlsDefaults(const QString& extraCaFile);
// The end of the program, in reverse order of creation: the factory (which
// stops the IM core), the QML engine, then every singleton, newest first.
// The application object goes after this.
void releaseProgram(std::shared_ptr<ImCreateClassManager>& factory, std::unique_ptr<QQmlApplicationEngine>& engine);
