// Texts that leave the app for support (the diagnostics report) never carry
// a credential: host and backend messages may quote log lines, addresses and
// environment entries that hold one.

export const REDACTED = '[oculto]';

const SECRET_NAME = String.raw`[\w.-]*(?:bearer|token|secret|password|passwd|api[_-]?key|authorization|credential)[\w.-]*`;
const SECRET_NAME_PATTERN = new RegExp(`^${SECRET_NAME}$`, 'i');

const TEXT_PATTERNS: [RegExp, string][] = [
  // Gemini API keys
  [/AIza[0-9A-Za-z_-]{35}/g, REDACTED],
  [/\b(Bearer|Basic)\s+[A-Za-z0-9._~+/=-]+/gi, `$1 ${REDACTED}`],
  // the password of an address's user part: scheme://user:password@host
  [/(\b[a-z][a-z0-9+.-]*:\/\/[^\s/?#@:]*:)(?!\[oculto\]@)[^\s/?#@]+@/gi, `$1${REDACTED}@`],
  // query parameters of addresses: ?key=..., &token=..., pre-signed ?X-Amz-Signature=...
  [
    /([?&](?:key|api_key|apikey|token|access_token|auth|sig|signature|x-amz-signature|x-amz-security-token|x-goog-signature)=)[^&\s"'#]+/gi,
    `$1${REDACTED}`,
  ],
  // NAME=value, NAME: value, "name": "value", for names that say secret
  [
    new RegExp(
      `\\b(${SECRET_NAME})(["']?\\s*[:=]\\s*["']?)(?!\\[oculto\\])(?:(?:Bearer|Basic)\\s+)?[^\\s"',;&]+`,
      'gi',
    ),
    `$1$2${REDACTED}`,
  ],
];

export function redactSecrets(text: string): string {
  return TEXT_PATTERNS.reduce((current, [pattern, replacement]) => current.replace(pattern, replacement), text);
}

// A copy of a JSON value whose members named like a secret are hidden and
// whose texts are redacted, at any depth.
export function redactSecretValues(value: unknown): unknown {
  if (typeof value === 'string') return redactSecrets(value);
  if (Array.isArray(value)) return value.map(redactSecretValues);
  if (typeof value === 'object' && value !== null) {
    return Object.fromEntries(
      Object.entries(value).map(([key, entry]) => [
        key,
        SECRET_NAME_PATTERN.test(key) ? REDACTED : redactSecretValues(entry),
      ]),
    );
  }
  return value;
}
