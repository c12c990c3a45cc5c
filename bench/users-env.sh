# Sourced by every bench script: benchmarks run as users run the program, in
# Russian regional settings, and draw offscreen.
export LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
