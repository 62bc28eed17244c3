// Tries what the page's security policy must refuse and what it must allow,
// then posts what happened to the test's loopback server, whose port the
// page's query names.
const port = new URL(location.href).searchParams.get('report');
const violations = [];
document.addEventListener('securitypolicyviolation', (event) => {
  violations.push({ directive: event.effectiveDirective, blocked: event.blockedURI });
});

const outcome = (promise) =>
  promise.then(
    () => 'allowed',
    (error) => (error instanceof TypeError ? 'refused' : `other: ${error}`),
  );

function inlineScriptRuns() {
  const script = document.createElement('script');
  script.textContent = 'window.inlineRan = true;';
  document.head.appendChild(script);
  return window.inlineRan === true;
}

function attempt(run) {
  try {
    run();
    return 'ran';
  } catch (error) {
    return error.name;
  }
}

function load(src) {
  return new Promise((resolve) => {
    const script = document.createElement('script');
    script.src = src;
    script.onload = () => resolve('loaded');
    script.onerror = () => resolve('failed');
    document.head.appendChild(script);
  });
}

function inlineStyleColour() {
  const style = document.createElement('style');
  style.textContent = '#styled { color: rgb(1, 2, 3); }';
  document.head.appendChild(style);
  return getComputedStyle(document.getElementById('styled')).color;
}

function workerAnswer() {
  return new Promise((resolve) => {
    const worker = new Worker('./worker.js');
    worker.onmessage = (event) => {
      worker.terminate();
      resolve(event.data);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      resolve(`error: ${event.message}`);
    };
    worker.postMessage(21);
  });
}

const result = {
  origin: location.origin,
  inlineScriptRan: inlineScriptRuns(),
  eval: attempt(() => eval('1 + 1')),
  newFunction: attempt(() => new Function('return 1')()),
  ownScript: await load('./loaded.js'),
  ownScriptRan: window.loadedRan === true,
  inlineStyle: inlineStyleColour(),
  unlistedHttps: await outcome(fetch('https://unlisted.example.com/data')),
  loopback: await outcome(fetch(`http://127.0.0.1:${port}/ping`)),
  localhost: await outcome(fetch(`http://localhost:${port}/ping`)),
  ipv6Loopback: await outcome(fetch(`http://[::1]:${port}/ping`)),
  worker: await workerAnswer(),
};
// Violation events are dispatched after the refusal itself: the inline
// script, eval, new Function and the two refused hosts.
for (let wait = 0; wait < 100 && violations.length < 5; wait++)
  await new Promise((resolve) => setTimeout(resolve, 100));
result.violations = violations;
await fetch(`http://127.0.0.1:${port}/report`, { method: 'POST', body: JSON.stringify(result) });
