import { test } from 'node:test'
import assert from 'node:assert/strict'
import { SseParser } from '../src/sse.js'

const stream =
	'id: 7\nevent: station.offline\ndata: {"serial":"A1"}\n\n: keep-alive\n\nid: 8\r\nevent: terminal.status\r\ndata: {"id":5,\r\ndata: "talk":true}\r\n\r\n'
const expected = [
	{ id: '7', type: 'station.offline', data: '{"serial":"A1"}' },
	{ id: '8', type: 'terminal.status', data: '{"id":5,\n"talk":true}' },
]

// The same stream cut into chunks at every size: events must not depend on where TCP splits the bytes.
for (const size of [1, 2, 3, 7, 16, stream.length]) {
	test(`events are the same when the stream arrives in chunks of ${size}`, () => {
		const got = []
		const parser = new SseParser((ev) => got.push(ev))
		for (let i = 0; i < stream.length; i += size) assert.equal(parser.push(stream.slice(i, i + size)), true)
		assert.deepEqual(got, expected)
	})
}

test('a line beyond the bound is reported instead of buffered', () => {
	const parser = new SseParser(() => {}, { maxLine: 64 })
	assert.equal(parser.push('data: ' + 'x'.repeat(100)), false)
})

test('an id with a NUL is ignored, a later valid id is kept', () => {
	const got = []
	const parser = new SseParser((ev) => got.push(ev))
	parser.push('id: 1\0\ndata: a\n\nid: 2\ndata: b\n\n')
	assert.deepEqual(
		got.map((e) => e.id),
		[undefined, '2'],
	)
})
