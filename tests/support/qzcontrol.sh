# Sourced by the check scripts that drive qz through its control channel: the Python clients
# they run, in the script or under xvfb-run, import the shared module qzcontrol.py of this
# folder, and leave no bytecode in the source tree.
QZ_SUPPORT="$(dirname "$(realpath "${BASH_SOURCE[0]}")")"
export PYTHONPATH="$QZ_SUPPORT${PYTHONPATH:+:$PYTHONPATH}" PYTHONDONTWRITEBYTECODE=1
