// Work a person never waits for at start-up, done once the login window has
// drawn: on a pool thread, while the person types, so that the sign-in a few
// seconds later does not wait for it either.
#pragma once

#include <functional>

class QQuickWindow;

// Runs work on a pool thread once window has drawn its first frame; nothing
// without a window.
void startAfterFirstFrame(QQuickWindow* window, std::function<void()> work);

// Waits until the work of the shared pool (this start-up work, pictures
// being read) has ended. The program's end calls it before the application
// object goes: Qt's SQL module cleans up its driver and connection tables
// there without a lock, and a driver load still running beside that left the
// process spinning at its exit.
void waitForPoolWork();

// Loads the SQLite driver of Qt's SQL module (a plugin) by making and
// dropping a connection of its own: the models' connection, made at a
// sign-in's first step, then finds it loaded. Safe from any thread.
void loadSqliteDriver();
