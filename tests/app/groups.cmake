# ---- group drawers and administration popups ----
# The raw group-command editor's request in the default build type.
vorda_add_app_test(app_group_drawers_build_test 3)
