// A classic worker from the app's own origin that loads a second script of
// that origin, as the MP3 workers load the encoder.
importScripts('./worker-library.js');
self.onmessage = (event) => self.postMessage(self.workerLibrary.twice(event.data));
