// Page-side helpers for the bodies of development-host scenarios (see
// runScenarioInDevHost): `byText(selector, text)`; the app's database
// through `withDatabase(use)`, where `use(database, resolve)` settles the
// promise; `putGeminiKeys(keys)`; `audioBytes(blob)`, how many bytes of a
// stored blob can be read (a blob the database can no longer open still
// has its size); and `openMode(tab, heading)`, which opens the mode of that
// tab and waits for its page's heading (the app reopens on the page it was
// left on, which has no mode tabs); `watchFor(check)`, a function for
// `until` that is true once `check()` has held at any moment since the call,
// so that a state the page passes through between two looks (a short record
// played out on a busy machine) still counts.
export const scenarioPageHelpers = `
  const byText = (selector, text) => [...document.querySelectorAll(selector)].find((node) => node.textContent.includes(text));
  const withDatabase = (use) => new Promise((resolve, reject) => {
    const request = indexedDB.open('morvane_db', 2);
    request.onupgradeneeded = () => {
      request.result.createObjectStore('gemini_keys');
      request.result.createObjectStore('app_data');
    };
    request.onerror = () => reject(request.error);
    request.onsuccess = () => use(request.result, resolve);
  });
  const putGeminiKeys = (keys) => withDatabase((database, resolve) => {
    const transaction = database.transaction('gemini_keys', 'readwrite');
    transaction.objectStore('gemini_keys').put(keys, 'keys');
    transaction.oncomplete = () => { database.close(); resolve(); };
  });
  const audioBytes = (blob) => (blob ? blob.arrayBuffer().then((bytes) => bytes.byteLength, (error) => String(error)) : 0);
  const openMode = async (label, heading = label) => {
    const page = () => byText('h1', heading);
    const tab = () => byText('[role="tab"]', label);
    if ((await until(() => page() || tab(), 'the tab or the page')) === tab()) tab().click();
    return until(page, 'the page');
  };
  const watchFor = (check) => {
    let held = Boolean(check());
    const observer = new MutationObserver(() => (held ||= Boolean(check())));
    observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    return () => held && (observer.disconnect(), true);
  };
`;
