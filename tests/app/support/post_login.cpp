/*
 * Connects the login manager's success signal to a lambda whose captured factory is also the
 * context object.
 */
#include "support/post_login.h"

#include <QObject>

#include "login/im_login_manager.h"
#include "shell/im_create_class_manager.h"

void CreatePostClassOnLoginSuccess(ImCreateClassManager& factory) {
  QObject::connect(ImLoginManager::instance(), &ImLoginManager::loginSuccess, &factory,
                   [&factory] { factory.createPostClass(); });
}
