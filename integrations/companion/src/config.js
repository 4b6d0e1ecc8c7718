// The connection's settings as the host shows them.
import { Regex } from '@companion-module/base'

export function configFields() {
	return [
		{ type: 'textinput', id: 'host', label: 'VelMs host', width: 8, default: '127.0.0.1', regex: Regex.HOSTNAME },
		{ type: 'number', id: 'port', label: 'Port', width: 4, min: 1, max: 65535, default: 8088 },
		{ type: 'textinput', id: 'token', label: 'API token (from VelMs 系统设置)', width: 12, default: '' },
		{ type: 'checkbox', id: 'https', label: 'HTTPS', width: 4, default: false },
		{
			type: 'textinput',
			id: 'ca',
			label: 'CA certificate (PEM text, for a self-signed HTTPS certificate)',
			width: 12,
			default: '',
		},
	]
}
