import { endProcessesWith, start, tempDir, type Spawned } from './process';

export interface InKeyringSession extends Spawned {
  // The program's own process id (dbus-run-session is the parent).
  pid: Promise<number>;
  // The session's runtime folder, which its daemons have in their
  // environment.
  runtimeDir: string;
}

// Starts a program in a private D-Bus session whose Secret Service keeps
// its keyrings under $XDG_DATA_HOME/keyrings of `env`.
// - "unlocked": the daemon is started with the login keyring unlocked
//   (made when missing). An empty password would make the daemon ask for
//   one, hence "pw".
// - "by-activation": nothing is unlocked; the daemon starts when the
//   program first asks for it, as on a desktop whose login did not unlock
//   the keyring, and it would ask the user for what it needs.
// Each session gets a runtime folder of its own: a keyring daemon of an
// earlier session that has not exited yet would otherwise answer for the
// new one and leave it without a Secret Service.
export function startInKeyringSession(
  program: string,
  args: string[],
  env: NodeJS.ProcessEnv,
  keyring: 'unlocked' | 'by-activation' = 'unlocked',
): InKeyringSession {
  const runtime = tempDir('morvane-runtime-');
  const unlock = `eval "$(printf 'pw\\n' | gnome-keyring-daemon --unlock --components=secrets)" > /dev/null`;
  const script = `echo "keyring-session-pid $$"
    ${keyring === 'unlocked' ? unlock : ''}
    exec "$@"`;
  const session = start('dbus-run-session', ['--', 'sh', '-c', script, 'sh', program, ...args], {
    env: { ...env, XDG_RUNTIME_DIR: runtime.dir },
  });
  void session.exited.then(() => {
    endProcessesWith(`XDG_RUNTIME_DIR=${runtime.dir}`);
    runtime.remove();
  });
  const pid = session.waitForLine(/^keyring-session-pid \d+$/).then((line) => Number(line.split(' ')[1]));
  return { ...session, pid, runtimeDir: runtime.dir };
}
