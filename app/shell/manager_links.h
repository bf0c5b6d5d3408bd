// Installs what the lower layers of the program reach through
// core/layer_links.h and the login manager's wipe list. Called once at start,
// before any manager runs (main and every test or benchmark program that
// drives the managers); calling it again changes nothing. Creates no manager.
#pragma once

void installManagerLinks();
