import { start, tempDir, type Spawned } from './process';

export interface InKeyringSession extends Spawned {
  // The program's own process id (dbus-run-session is the parent).
  pid: Promise<number>;
}

// Starts a program in a private D-Bus session whose Secret Service is an
// unlocked keyring stored under $XDG_DATA_HOME/keyrings of `env`. An empty
// password would make the daemon ask for one, hence "pw". Each session
// gets a runtime folder of its own: a keyring daemon of an earlier session
// that has not exited yet would otherwise answer for the new one and leave
// it without a Secret Service.
export function startInKeyringSession(program: string, args: string[], env: NodeJS.ProcessEnv): InKeyringSession {
  const runtime = tempDir('morvane-runtime-');
  const script = `echo "keyring-session-pid $$"
    eval "$(printf 'pw\\n' | gnome-keyring-daemon --unlock --components=secrets)" > /dev/null
    exec "$@"`;
  const session = start('dbus-run-session', ['--', 'sh', '-c', script, 'sh', program, ...args], {
    env: { ...env, XDG_RUNTIME_DIR: runtime.dir },
  });
  void session.exited.then(runtime.remove);
  const pid = session.waitForLine(/^keyring-session-pid \d+$/).then((line) => Number(line.split(' ')[1]));
  return { ...session, pid };
}
