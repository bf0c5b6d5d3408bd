// The signed-in account's managers made as the program makes them.
#pragma once

class ImCreateClassManager;

// Makes the factory create the post-login managers (createPostClass) while
// ImLoginManager::loginSuccess is handled, as the login page does. Call it
// before ImLoginManager::login: managers made after a later wait would miss
// what the core's synchronisation delivers during that wait (the friends
// list, the end of the history), which the hub hands only to the managers
// that exist. The connection ends with the factory.
void CreatePostClassOnLoginSuccess(ImCreateClassManager& factory);
