"""The environment a headless client runs in under these tests."""
import os


def client_environment(folder):
    """This process's environment with the client's own folders under `folder`, and no
    display and no database password of the caller's: the run must take neither."""
    env = dict(os.environ)
    env.update(XDG_DATA_HOME=os.path.join(folder, "data"),
               XDG_CONFIG_HOME=os.path.join(folder, "config"),
               XDG_STATE_HOME=os.path.join(folder, "state"),
               XDG_CACHE_HOME=os.path.join(folder, "cache"))
    for name in ("QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "KWZ_DB_PASSWORD"):
        env.pop(name, None)
    return env
