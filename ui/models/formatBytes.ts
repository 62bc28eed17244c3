const KB = 1024;
const MB = KB * 1024;
const GB = MB * 1024;

// A byte count as the interface shows it; an absent or unusable count is 0.
export function formatBytes(bytes: number | null | undefined): string {
  const count = typeof bytes === 'number' && Number.isFinite(bytes) && bytes > 0 ? bytes : 0;
  if (count < KB) return `${count} B`;
  if (count < MB) return `${(count / KB).toFixed(1)} KB`;
  if (count < GB) return `${(count / MB).toFixed(1)} MB`;
  return `${(count / GB).toFixed(2)} GB`;
}
