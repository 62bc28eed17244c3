import { describe, expect, test } from 'vitest';

import { readModelDownloadProgress } from '../lib/backendRecords';
import { downloadProfiles, provisionalDownloadRecord } from './modelDownloads';

const record = (body: Record<string, unknown>) => readModelDownloadProgress(body)!;

describe('provisionalDownloadRecord', () => {
  test('a fresh download starts from nothing, in the profile entry’s folder', () => {
    expect(provisionalDownloadRecord('f16_native', null, 'm/f16')).toEqual({
      status: 'downloading',
      profile: 'f16_native',
      profiles: [],
      profile_label: 'Alta qualidade',
      downloaded_bytes: 0,
      total_bytes: 0,
      files_completed: 0,
      files_total: 0,
      current_file: null,
      message: 'Aguarde, iniciando download do modelo.',
      error: null,
      target_path: 'm/f16',
    });
  });

  test.each([
    { case: 'paused', previous: { status: 'paused' }, resuming: true },
    { case: 'cancelled', previous: { status: 'cancelled' }, resuming: true },
    { case: 'an error after some bytes', previous: { status: 'error', downloaded_bytes: 10 }, resuming: true },
    { case: 'an error before any byte', previous: { status: 'error' }, resuming: false },
  ])('resumes after a download of the same profile that was $case', ({ previous, resuming }) => {
    const shown = provisionalDownloadRecord('q8_native', record({ profile: 'q8_native', ...previous }), '');
    expect(shown.message).toBe(
      resuming ? 'Aguarde, retomando download do modelo.' : 'Aguarde, iniciando download do modelo.',
    );
  });

  test('copies the counts of an earlier download of the same profile only', () => {
    const previous = record({
      status: 'paused',
      profile: 'q8_native',
      downloaded_bytes: 5,
      total_bytes: 9,
      files_completed: 1,
      files_total: 3,
      current_file: 'a.gguf',
      target_path: 'old',
      error: 'x',
    });
    expect(provisionalDownloadRecord('q8_native', previous, 'new')).toMatchObject({
      downloaded_bytes: 5,
      total_bytes: 9,
      files_completed: 1,
      files_total: 3,
      current_file: 'a.gguf',
      target_path: 'old',
      error: null,
    });
    expect(provisionalDownloadRecord('f16_native', previous, 'new')).toMatchObject({
      downloaded_bytes: 0,
      target_path: 'new',
    });
  });
});

describe('downloadProfiles', () => {
  test.each([
    [{ profile: 'q8_native,f16_native' }, ['q8_native', 'f16_native']],
    [{ profile: 'f16_native', profiles: ['q8_native', 'q8_native', 'turbo'] }, ['q8_native']],
    [{ profile: 'f16_native', profiles: [] }, ['f16_native']],
    [{ profile: 'turbo,' }, []],
    [{ profile: 'q8_native, f16_native' }, ['q8_native']],
  ])('%j asks again for %j', (body, ids) => {
    expect(downloadProfiles(record(body))).toEqual(ids);
  });
});
