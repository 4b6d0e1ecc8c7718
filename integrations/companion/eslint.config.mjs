import { generateEslintConfig } from '@companion-module/tools/eslint/config.mjs'

const baseConfig = await generateEslintConfig({})

// The module is written as ES modules ("type": "module"), which the base configuration assumes only for .mjs.
export default [
	...baseConfig,
	{
		files: ['**/*.js'],
		languageOptions: { sourceType: 'module', ecmaVersion: 2022 },
	},
	{
		// Tests use Node's own runner; the devDependencies they import are not shipped.
		files: ['test/**/*.js'],
		rules: { 'n/no-unpublished-import': 'off', 'n/no-unsupported-features/node-builtins': 'off' },
	},
]
