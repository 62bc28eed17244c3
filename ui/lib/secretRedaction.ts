// Texts that leave the app for support (the diagnostics report) never carry
// a credential: host and backend messages may quote log lines, addresses,
// command lines, headers, environment entries and JSON texts that hold one.

export const REDACTED = '[oculto]';

const SECRET_NAME = String.raw`(?:[\w.-]*(?:bearer|token|secret|password|passwd|api[_-]?key|private[_-]?key|authorization|credential|cookie)[\w.-]*|key)`;
const SECRET_NAME_PATTERN = new RegExp(`^${SECRET_NAME}$`, 'i');
const NOT_REDACTED = String.raw`(?!\[oculto\])`;
// an unquoted value: up to a space, quote or separator; a comma only between
// two of its characters ("abc,def"), not before the next member
const BARE_VALUE = String.raw`[^\s"',;&]+(?:,[^\s"',;&]+)*`;

const TEXT_PATTERNS: [RegExp, string][] = [
  // Gemini API keys
  [/AIza[0-9A-Za-z_-]{35}/g, REDACTED],
  // well-known token shapes that need no label: sk-…, hf_…, ghp_…, github_pat_…, xoxb-…
  [
    /\b(?:sk-[A-Za-z0-9_-]{16,}|hf_[A-Za-z0-9]{16,}|gh[pousr]_[A-Za-z0-9]{16,}|github_pat_\w{16,}|xox[a-z]-[A-Za-z0-9-]{8,})/g,
    REDACTED,
  ],
  [/\b(Bearer|Basic)\s+[A-Za-z0-9._~+/=-]+/gi, `$1 ${REDACTED}`],
  // the password of an address's user part, up to the user part's last "@"
  [/(\b[a-z][a-z0-9+.-]*:\/\/[^\s/?#@:]*:)(?!\[oculto\]@)[^\s/?#"']+@/gi, `$1${REDACTED}@`],
  // query parameters of addresses: ?key=..., &token=..., pre-signed ?X-Amz-Signature=...
  [
    /([?&](?:key|api_key|apikey|token|access_token|auth|sig|signature|x-amz-signature|x-amz-security-token|x-goog-signature)=)[^&\s"'#]+/gi,
    `$1${REDACTED}`,
  ],
  // a cookie header's whole value, every cookie of it
  [new RegExp(String.raw`\b((?:set-)?cookie\s*:\s*)${NOT_REDACTED}\S[^\r\n]*`, 'gi'), `$1${REDACTED}`],
  // command-line options: --token VALUE, --api-key "VALUE"
  [new RegExp(String.raw`(--${SECRET_NAME}[ \t]+)${NOT_REDACTED}(?!-)(?:"[^"]*"|'[^']*'|\S+)`, 'gi'), `$1${REDACTED}`],
  // a JSON text quoted inside another: \"token\":\"value\"
  [
    new RegExp(String.raw`\b(${SECRET_NAME})(\\["']\s*:\s*\\["'])${NOT_REDACTED}(?:(?!\\["'])[^\n])+`, 'gi'),
    `$1$2${REDACTED}`,
  ],
  // "name": "value with spaces", name='value', to the closing quote
  [
    new RegExp(String.raw`\b(${SECRET_NAME})(["']?\s*[:=]\s*)(["'])${NOT_REDACTED}(?:\\.|(?!\3)[^\\\n])+`, 'gi'),
    `$1$2$3${REDACTED}`,
  ],
  // NAME=value, NAME: value, NAME: Bearer value
  [
    new RegExp(
      String.raw`\b(${SECRET_NAME})(["']?\s*[:=]\s*)(?!["'])${NOT_REDACTED}(?:(?:Bearer|Basic)\s+)?${BARE_VALUE}`,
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
