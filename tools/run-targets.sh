#!/usr/bin/env bash
# The targets tools/run.sh builds: the programs it can start and the plug-in
# tools the README names.
echo velmorantix velmorantix-headless velmorantix-plugin-register velmorantix-plugin-sample
