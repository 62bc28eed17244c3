// ESLint over the interface and its tests. Its packages are the interface's,
// reached through the root's node_modules link that install-deps.sh makes.
import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import { defineConfig, globalIgnores } from 'eslint/config';
import globals from 'globals';
import tseslint from 'typescript-eslint';

export default defineConfig([
  globalIgnores(['ui/dist/', 'ui/public/']),
  {
    files: ['{ui,tests}/**/*.{js,ts,tsx,mts}'],
    extends: [js.configs.recommended, tseslint.configs.recommended],
  },
  {
    // The plugin's rules for hooks; its other rules check what React Compiler
    // needs, and the build does not compile with it.
    files: ['ui/**/*.{ts,tsx}', 'tests/pages/**/*.{ts,tsx}'],
    plugins: { 'react-hooks': reactHooks },
    languageOptions: { globals: globals.browser },
    rules: { 'react-hooks/rules-of-hooks': 'error', 'react-hooks/exhaustive-deps': 'error' },
  },
  {
    files: ['ui/vite.config.ts', 'tests/**/*.{ts,mts}'],
    ignores: ['tests/pages/**'],
    languageOptions: { globals: globals.node },
  },
  {
    // The security policy page's classic scripts and workers.
    files: ['tests/desktop/policy-page/*.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.browser, ...globals.worker } },
  },
]);
