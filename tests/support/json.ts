// JSON as a page, the host or a stand-in wrote it. Each test reads it by the
// shape its own scenario gave it, which a type per scenario would only repeat.
// eslint-disable-next-line @typescript-eslint/no-explicit-any -- read by the shape that its writer gave it
export type Json = any;
