import { test } from 'node:test'
import assert from 'node:assert/strict'
import http from 'node:http'
import { retryAfterMs, VelmsClient } from '../src/client.js'

// A socket is opened only inside the test harness's network namespace (tests/support/with-velms-netns.sh).
const skip = process.env.VELMS_API_URL ? false : 'needs the network namespace of tests/support/with-velms-netns.sh'

test('Retry-After is read as seconds or as an HTTP date, 1 s when missing or unreadable', () => {
	const now = Date.parse('2026-12-21T09:30:00Z')
	for (const [header, want] of [
		['1', 1000],
		['0', 0],
		[' 3 ', 3000],
		[undefined, 1000],
		['', 1000],
		['soon', 1000],
		['Mon, 21 Dec 2026 09:30:02 GMT', 2000],
		['Mon, 21 Dec 2026 09:29:00 GMT', 0],
	])
		assert.equal(retryAfterMs(header, now), want, `${header}`)
})

// A server that refuses the first `refusals` requests with 429 and Retry-After, then answers.
async function rateLimited(refusals, retryAfter) {
	const seen = []
	const server = http.createServer((req, res) => {
		seen.push(Date.now())
		if (seen.length <= refusals) {
			res.writeHead(429, { 'Content-Type': 'application/json', 'Retry-After': retryAfter })
			res.end(JSON.stringify({ error: { status: 429, code: 'too_many_requests', message: 'at most 50' } }))
			return
		}
		res.writeHead(200, { 'Content-Type': 'application/json' })
		res.end(JSON.stringify({ version: '1.0.0' }))
	})
	await new Promise((r) => server.listen(0, '127.0.0.1', r))
	const client = new VelmsClient({ host: '127.0.0.1', port: server.address().port, token: 't' })
	return { client, seen, close: () => server.close() }
}

test('a 429 is sent again after the Retry-After the server gave', { skip }, async () => {
	const { client, seen, close } = await rateLimited(2, '1')
	try {
		const answer = await client.system()
		assert.equal(answer.version, '1.0.0')
		assert.equal(seen.length, 3)
		assert.ok(seen[1] - seen[0] >= 950 && seen[2] - seen[1] >= 950, `waits ${seen[1] - seen[0]}, ${seen[2] - seen[1]}`)
	} finally {
		close()
	}
})

test('a Retry-After beyond what a button may wait is reported at once', { skip }, async () => {
	const { client, seen, close } = await rateLimited(5, '30')
	try {
		await assert.rejects(client.system(), (e) => e.status === 429 && e.code === 'too_many_requests')
		assert.equal(seen.length, 1)
	} finally {
		close()
	}
})
